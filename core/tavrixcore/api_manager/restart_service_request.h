#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Ends every worker process and restarts the node's service.
class RestartServiceRequest : public Request {
 public:
  RestartServiceRequest() = default;
  explicit RestartServiceRequest(QString reason);
  QString type_name() const override { return QStringLiteral("RestartServiceRequest"); }
  QJsonObject to_json() const override;
  static RestartServiceRequest from_json(const QJsonObject& o);

  QString reason;
};

}  // namespace tavrixcore
