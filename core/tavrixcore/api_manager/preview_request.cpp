/*
 * Carries one connection configuration through JSON; RecordJson::conn_conf() serves both
 * directions, and the argument's type picks which one runs.
 */
#include "tavrixcore/api_manager/preview_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

PreviewRequest::PreviewRequest(ConnConfPtr conn_conf_) : conn_conf(std::move(conn_conf_)) {}

QJsonObject PreviewRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  return o;
}

PreviewRequest PreviewRequest::from_json(const QJsonObject& o) {
  PreviewRequest r;
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  return r;
}

}  // namespace tavrixcore
