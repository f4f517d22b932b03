/*
 * Converts a DeleteKeysRequest, a key list with its flag and connection, to JSON and back.
 */
#include "tavrixcore/api_manager/delete_keys_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

DeleteKeysRequest::DeleteKeysRequest(QStringList keys_, bool delete_sub_keys_, ConnConfPtr conn_conf_)
    : keys(std::move(keys_)), delete_sub_keys(std::move(delete_sub_keys_)), conn_conf(std::move(conn_conf_)) {}

QJsonObject DeleteKeysRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("keys"), QJsonArray::fromStringList(keys));
  o.insert(QStringLiteral("delete_sub_keys"), QJsonValue(delete_sub_keys));
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  return o;
}

DeleteKeysRequest DeleteKeysRequest::from_json(const QJsonObject& o) {
  DeleteKeysRequest r;
  // An absent list reads as no keys, not as an error; a list item that is a number is turned into
  // its text, so 3 becomes "3".
  r.keys = o.value(QStringLiteral("keys")).toVariant().toStringList();
  // An absent flag leaves the default of false, so deleting sub-keys takes an explicit true.
  if (o.contains(QStringLiteral("delete_sub_keys")))
    r.delete_sub_keys = o.value(QStringLiteral("delete_sub_keys")).toBool();
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  return r;
}

}  // namespace tavrixcore
