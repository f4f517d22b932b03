/*
 * Adds the status list to the base Response JSON and reads it back; read_json() fills this object
 * in place, base part first.
 */
#include "tavrixcore/api_manager/get_file_status_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GetFileStatusResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("file_status_list"), RecordJson::file_statuses(file_status_list));
  return o;
}

void GetFileStatusResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  file_status_list = RecordJson::file_statuses(o.value(QStringLiteral("file_status_list")));
}

}  // namespace tavrixcore
