/*
 * Maps a worker's number and UUID to a JSON object and back.
 */
#include "tavrixcore/api_manager/kill_worker_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

KillWorkerRequest::KillWorkerRequest(int worker_id_, QString worker_uuid_)
    : worker_id(std::move(worker_id_)), worker_uuid(std::move(worker_uuid_)) {}

QJsonObject KillWorkerRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("worker_id"), QJsonValue(worker_id));
  o.insert(QStringLiteral("worker_uuid"), QJsonValue(worker_uuid));
  return o;
}

KillWorkerRequest KillWorkerRequest::from_json(const QJsonObject& o) {
  KillWorkerRequest r;
  // Without the key the number stays at its default of 0, and a value that is not numeric reads as
  // 0 too.
  if (o.contains(QStringLiteral("worker_id"))) r.worker_id = o.value(QStringLiteral("worker_id")).toInt();
  // A missing UUID reads as an empty string.
  r.worker_uuid = o.value(QStringLiteral("worker_uuid")).toString();
  return r;
}

}  // namespace tavrixcore
