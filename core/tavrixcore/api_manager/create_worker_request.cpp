/*
 * Writes a CreateWorkerRequest as an empty JSON object and reads any JSON object as a
 * default-built request.
 */
#include "tavrixcore/api_manager/create_worker_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject CreateWorkerRequest::to_json() const { return {}; }

CreateWorkerRequest CreateWorkerRequest::from_json(const QJsonObject& o) {
  (void)o;
  return CreateWorkerRequest();
}

}  // namespace tavrixcore
