#pragma once

#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Starts a worker process on the node.
class CreateWorkerRequest : public RequestRecord<CreateWorkerRequest, CreateWorkerResponse> {
 public:
  static const RecordLayout<CreateWorkerRequest>& layout();
};

}  // namespace tavrixcore
