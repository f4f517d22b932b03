/*
 * Puts the worker's id and uuid on top of the Response JSON and reads them back.
 */
#include "tavrixcore/api_manager/create_worker_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject CreateWorkerResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("worker_id"), QJsonValue(worker_id));
  o.insert(QStringLiteral("worker_uuid"), QJsonValue(worker_uuid));
  return o;
}

void CreateWorkerResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  // toInt() accepts whole numbers only: 7 gives 7, while 7.5 or the string "7" gives 0.
  if (o.contains(QStringLiteral("worker_id"))) worker_id = o.value(QStringLiteral("worker_id")).toInt();
  worker_uuid = o.value(QStringLiteral("worker_uuid")).toString();
}

}  // namespace tavrixcore
