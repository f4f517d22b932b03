#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// The node service's log (worker id 0) or a worker process's.
class ViewLogsRequest : public Request {
 public:
  ViewLogsRequest() = default;
  explicit ViewLogsRequest(int worker_id);
  QString type_name() const override { return QStringLiteral("ViewLogsRequest"); }
  QJsonObject to_json() const override;
  static ViewLogsRequest from_json(const QJsonObject& o);

  int worker_id = 0;
};

}  // namespace tavrixcore
