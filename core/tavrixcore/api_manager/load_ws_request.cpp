/*
 * Packs what a worker gets for loading a worksheet into one JSON object and unpacks it again.
 * Connection and engine settings use the shared RecordJson helpers, while the sampling settings
 * bring their own to_json() and from_json().
 */
#include "tavrixcore/api_manager/load_ws_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

LoadWSRequest::LoadWSRequest(ConnConfPtr conn_conf_, EngConfPtr eng_conf_, SamplingSettings sampling_settings_,
                             QString ws_uuid_, std::optional<QByteArray> ws_file_)
    : conn_conf(std::move(conn_conf_)),
      eng_conf(std::move(eng_conf_)),
      sampling_settings(std::move(sampling_settings_)),
      ws_uuid(std::move(ws_uuid_)),
      ws_file(std::move(ws_file_)) {}

QJsonObject LoadWSRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  o.insert(QStringLiteral("eng_conf"), RecordJson::eng_conf(eng_conf));
  o.insert(QStringLiteral("sampling_settings"), sampling_settings.to_json());
  o.insert(QStringLiteral("ws_uuid"), QJsonValue(ws_uuid));
  o.insert(QStringLiteral("ws_file"), RecordJson::opt(ws_file));
  return o;
}

LoadWSRequest LoadWSRequest::from_json(const QJsonObject& o) {
  LoadWSRequest r;
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  r.eng_conf = RecordJson::eng_conf(o.value(QStringLiteral("eng_conf")));
  // A missing or non-object value becomes an empty object here, so SamplingSettings::from_json()
  // still gets an object to read.
  r.sampling_settings = SamplingSettings::from_json(o.value(QStringLiteral("sampling_settings")).toObject());
  r.ws_uuid = o.value(QStringLiteral("ws_uuid")).toString();
  // JSON has no binary type, so the bytes need a helper of their own instead of opt_str().
  r.ws_file = RecordJson::opt_bytes(o.value(QStringLiteral("ws_file")));
  return r;
}

}  // namespace tavrixcore
