/*
 * Declares the request that ends a worker process, identified by a number together with a UUID.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Ends one worker process.
class KillWorkerRequest : public RequestRecord<KillWorkerRequest> {
 public:
  KillWorkerRequest() = default;
  KillWorkerRequest(int worker_id, QString worker_uuid) : worker_id(worker_id), worker_uuid(std::move(worker_uuid)) {}
  static const RecordLayout<KillWorkerRequest>& layout();

  // Also 0 after decoding JSON without this key.
  int worker_id = 0;
  QString worker_uuid;
};

}  // namespace tavrixcore
