/*
 * Declares the reply with a node's system figures, disk sizes and worker limit; the numbers
 * declared here start at 0.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to NodeStatRequest.
class NodeStatResponse : public ResponseRecord<NodeStatResponse> {
 public:
  static const RecordLayout<NodeStatResponse>& layout();

  NodeSystemStat stat;
  qint64 disk_total = 0;
  qint64 disk_free = 0;
  int max_workers = 0;
};

}  // namespace tavrixcore
