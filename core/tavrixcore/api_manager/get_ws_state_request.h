#pragma once

#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The worksheet state of a worker process: busy, steps, issues, row count.
class GetWSStateRequest : public RequestRecord<GetWSStateRequest, GetWSStateResponse> {
 public:
  static const RecordLayout<GetWSStateRequest>& layout();
};

}  // namespace tavrixcore
