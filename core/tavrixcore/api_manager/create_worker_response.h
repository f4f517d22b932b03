#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to CreateWorkerRequest: the new worker process (its id, uuid and process id).
class CreateWorkerResponse : public ResponseRecord<CreateWorkerResponse> {
 public:
  static const RecordLayout<CreateWorkerResponse>& layout();

  int worker_id = 0;
  QString worker_uuid;
  qint64 pid = 0;
};

}  // namespace tavrixcore
