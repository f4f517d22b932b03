#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Keeps a worker process (and its node) from ending for idleness.
class HeartBeatRequest : public RequestRecord<HeartBeatRequest> {
 public:
  static const RecordLayout<HeartBeatRequest>& layout();
};

}  // namespace tavrixcore
