#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Ends the code tests the worker process runs (their Python or SQL); each test then answers that it was cancelled.
class StopTestCodeRequest : public RequestRecord<StopTestCodeRequest> {
 public:
  static const RecordLayout<StopTestCodeRequest>& layout();
};

}  // namespace tavrixcore
