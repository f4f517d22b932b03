/*
 * Adds the two file lists to the JSON of the Response base class and reads them back. The base
 * part runs first in both directions, so the lists are laid on top of its fields.
 */
#include "tavrixcore/api_manager/copy_objects_response.h"

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject CopyObjectsResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("source_file_status_list"), RecordJson::file_statuses(source_file_status_list));
  o.insert(QStringLiteral("target_file_status_list"), RecordJson::file_statuses(target_file_status_list));
  return o;
}

void CopyObjectsResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  source_file_status_list = RecordJson::file_statuses(o.value(QStringLiteral("source_file_status_list")));
  target_file_status_list = RecordJson::file_statuses(o.value(QStringLiteral("target_file_status_list")));
}

}  // namespace tavrixcore
