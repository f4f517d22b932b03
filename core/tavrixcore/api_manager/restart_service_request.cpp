#include "tavrixcore/api_manager/restart_service_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

RestartServiceRequest::RestartServiceRequest(QString reason_) : reason(std::move(reason_)) {}

QJsonObject RestartServiceRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("reason"), QJsonValue(reason));
  return o;
}

RestartServiceRequest RestartServiceRequest::from_json(const QJsonObject& o) {
  RestartServiceRequest r;
  r.reason = o.value(QStringLiteral("reason")).toString();
  return r;
}

}  // namespace tavrixcore
