/*
 * Turns a CopyObjectsRequest into a JSON object and back. Both directions spell the same seven
 * keys, so a key renamed in one must be renamed in the other: a mismatch raises no error here, the
 * reader just finds no value under its key.
 */
#include "tavrixcore/api_manager/copy_objects_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject CopyObjectsRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("source_conn_conf"), RecordJson::conn_conf(source_conn_conf));
  o.insert(QStringLiteral("source_path_list"), QJsonArray::fromStringList(source_path_list));
  o.insert(QStringLiteral("source_path_to_cut"), source_path_to_cut);
  o.insert(QStringLiteral("target_conn_conf"), RecordJson::conn_conf(target_conn_conf));
  o.insert(QStringLiteral("target_dir_path"), target_dir_path);
  o.insert(QStringLiteral("skip_unmodified_files"), skip_unmodified_files);
  o.insert(QStringLiteral("list_only"), list_only);
  return o;
}

CopyObjectsRequest CopyObjectsRequest::from_json(const QJsonObject& o) {
  CopyObjectsRequest r;
  r.source_conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("source_conn_conf")));
  // Going through QVariant, a missing or null value becomes an empty list and a lone string
  // becomes a list of one path.
  r.source_path_list = o.value(QStringLiteral("source_path_list")).toVariant().toStringList();
  r.source_path_to_cut = o.value(QStringLiteral("source_path_to_cut")).toString();
  r.target_conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("target_conn_conf")));
  r.target_dir_path = o.value(QStringLiteral("target_dir_path")).toString();
  r.skip_unmodified_files = o.value(QStringLiteral("skip_unmodified_files")).toBool();
  r.list_only = o.value(QStringLiteral("list_only")).toBool();
  return r;
}

}  // namespace tavrixcore
