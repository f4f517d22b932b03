#include "tavrixcore/api_manager/start_service_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject StartServiceResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("port"), QJsonValue(port));
  o.insert(QStringLiteral("token"), RecordJson::opt(token));
  return o;
}

void StartServiceResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  if (o.contains(QStringLiteral("port"))) port = o.value(QStringLiteral("port")).toInt();
  token = RecordJson::opt_str(o.value(QStringLiteral("token")));
}

}  // namespace tavrixcore
