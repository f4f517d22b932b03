/*
 * Carries a list of paths and a recursive flag through JSON, with the same keys on both sides.
 */
#include "tavrixcore/api_manager/get_file_status_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

GetFileStatusRequest::GetFileStatusRequest(QStringList node_path_list_, bool recursive_)
    : node_path_list(std::move(node_path_list_)), recursive(std::move(recursive_)) {}

QJsonObject GetFileStatusRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("node_path_list"), QJsonArray::fromStringList(node_path_list));
  o.insert(QStringLiteral("recursive"), QJsonValue(recursive));
  return o;
}

GetFileStatusRequest GetFileStatusRequest::from_json(const QJsonObject& o) {
  GetFileStatusRequest r;
  // A missing key becomes an invalid QVariant and so an empty list.
  r.node_path_list = o.value(QStringLiteral("node_path_list")).toVariant().toStringList();
  // Without the key the flag keeps its default of false.
  if (o.contains(QStringLiteral("recursive"))) r.recursive = o.value(QStringLiteral("recursive")).toBool();
  return r;
}

}  // namespace tavrixcore
