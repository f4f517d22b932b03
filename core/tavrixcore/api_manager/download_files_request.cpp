/*
 * Converts a DownloadFilesRequest to JSON and back: the paths with their cut prefix, the recursive
 * flag, the known modification times and an optional connection.
 */
#include "tavrixcore/api_manager/download_files_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

DownloadFilesRequest::DownloadFilesRequest(QStringList node_path_list_, QString node_path_to_cut_, bool recursive_,
                                           QMap<QString, qint64> known_mtimes_)
    : node_path_list(std::move(node_path_list_)),
      node_path_to_cut(std::move(node_path_to_cut_)),
      recursive(std::move(recursive_)),
      known_mtimes(std::move(known_mtimes_)) {}

QJsonObject DownloadFilesRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("node_path_list"), QJsonArray::fromStringList(node_path_list));
  o.insert(QStringLiteral("node_path_to_cut"), QJsonValue(node_path_to_cut));
  o.insert(QStringLiteral("recursive"), QJsonValue(recursive));
  o.insert(QStringLiteral("known_mtimes"), RecordJson::mtimes(known_mtimes));
  // The key is written only when a connection is set, so its absence means that the paths lie in
  // the worker's home. The constructor does not take a connection; a caller reading from object
  // storage assigns the member before the request is sent.
  if (conn_conf) o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  return o;
}

DownloadFilesRequest DownloadFilesRequest::from_json(const QJsonObject& o) {
  DownloadFilesRequest r;
  r.node_path_list = o.value(QStringLiteral("node_path_list")).toVariant().toStringList();
  r.node_path_to_cut = o.value(QStringLiteral("node_path_to_cut")).toString();
  if (o.contains(QStringLiteral("recursive"))) r.recursive = o.value(QStringLiteral("recursive")).toBool();
  r.known_mtimes = RecordJson::mtimes(o.value(QStringLiteral("known_mtimes")));
  // This runs even when the key was left out, so the helper then gets an undefined JSON value.
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  return r;
}

}  // namespace tavrixcore
