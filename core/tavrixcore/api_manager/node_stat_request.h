#pragma once

#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Memory, disk and worker-process figures of a node.
class NodeStatRequest : public RequestRecord<NodeStatRequest, NodeStatResponse> {
 public:
  static const RecordLayout<NodeStatRequest>& layout();
};

}  // namespace tavrixcore
