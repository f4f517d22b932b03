#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// The worksheet state of a worker process: busy, steps, issues, row count.
class GetWSStateRequest : public Request {
 public:
  QString type_name() const override { return QStringLiteral("GetWSStateRequest"); }
  QJsonObject to_json() const override;
  static GetWSStateRequest from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
