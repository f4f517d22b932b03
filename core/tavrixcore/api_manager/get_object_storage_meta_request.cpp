/*
 * Turns one storage listing request into a JSON object and rebuilds it. The connection goes
 * through its own RecordJson helper, the plain fields are stored directly and the optional ones
 * use the optional helpers.
 */
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

GetObjectStorageMetaRequest::GetObjectStorageMetaRequest(ConnConfPtr conn_conf_, QString prefix_, int max_size_,
                                                         std::optional<QString> starting_token_,
                                                         std::optional<QString> element_uuid_)
    : conn_conf(std::move(conn_conf_)),
      prefix(std::move(prefix_)),
      max_size(std::move(max_size_)),
      starting_token(std::move(starting_token_)),
      element_uuid(std::move(element_uuid_)) {}

QJsonObject GetObjectStorageMetaRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  o.insert(QStringLiteral("prefix"), QJsonValue(prefix));
  o.insert(QStringLiteral("max_size"), QJsonValue(max_size));
  o.insert(QStringLiteral("starting_token"), RecordJson::opt(starting_token));
  o.insert(QStringLiteral("element_uuid"), RecordJson::opt(element_uuid));
  return o;
}

GetObjectStorageMetaRequest GetObjectStorageMetaRequest::from_json(const QJsonObject& o) {
  GetObjectStorageMetaRequest r;
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  // A missing prefix reads as a null QString, so isEmpty() treats absent and empty alike.
  r.prefix = o.value(QStringLiteral("prefix")).toString();
  // An absent key leaves the default of 0; a present value that is not a number also gives 0, the
  // fallback of toInt().
  if (o.contains(QStringLiteral("max_size"))) r.max_size = o.value(QStringLiteral("max_size")).toInt();
  r.starting_token = RecordJson::opt_str(o.value(QStringLiteral("starting_token")));
  r.element_uuid = RecordJson::opt_str(o.value(QStringLiteral("element_uuid")));
  return r;
}

}  // namespace tavrixcore
