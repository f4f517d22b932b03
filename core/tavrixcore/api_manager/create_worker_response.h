#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to CreateWorkerRequest.
class CreateWorkerResponse : public ResponseRecord<CreateWorkerResponse> {
 public:
  static const RecordLayout<CreateWorkerResponse>& layout();

  int worker_id = 0;
  QString worker_uuid;
};

}  // namespace tavrixcore
