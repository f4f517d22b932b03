/*
 * Converts a CreateFolderRequest to JSON and back under two keys, the path and the connection.
 */
#include "tavrixcore/api_manager/create_folder_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

CreateFolderRequest::CreateFolderRequest(QString full_path_, ConnConfPtr conn_conf_)
    : full_path(std::move(full_path_)), conn_conf(std::move(conn_conf_)) {}

QJsonObject CreateFolderRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("full_path"), QJsonValue(full_path));
  // The helper is overloaded: given the pointer it writes JSON, and given a JSON value, as in
  // from_json, it builds the pointer.
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  return o;
}

CreateFolderRequest CreateFolderRequest::from_json(const QJsonObject& o) {
  CreateFolderRequest r;
  r.full_path = o.value(QStringLiteral("full_path")).toString();
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  return r;
}

}  // namespace tavrixcore
