#include "tavrixcore/api_manager/start_service_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

StartServiceRequest::StartServiceRequest(QString svc_name_) : svc_name(std::move(svc_name_)) {}

QJsonObject StartServiceRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("svc_name"), QJsonValue(svc_name));
  return o;
}

StartServiceRequest StartServiceRequest::from_json(const QJsonObject& o) {
  StartServiceRequest r;
  r.svc_name = o.value(QStringLiteral("svc_name")).toString();
  return r;
}

}  // namespace tavrixcore
