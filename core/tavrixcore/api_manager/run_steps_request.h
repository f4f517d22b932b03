#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Runs a batch of steps on the worker; accepted at once, run asynchronously.
class RunStepsRequest : public Request {
 public:
  RunStepsRequest() = default;
  RunStepsRequest(QList<QJsonObject> step_dict_list, bool reset_steps);
  QString type_name() const override { return QStringLiteral("RunStepsRequest"); }
  QJsonObject to_json() const override;
  static RunStepsRequest from_json(const QJsonObject& o);

  QList<QJsonObject> step_dict_list;
  bool reset_steps = false;
};

}  // namespace tavrixcore
