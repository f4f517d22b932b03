#pragma once

#include "tavrixcore/cloud_def/defined_connection.h"

namespace tavrixcore {

class CloudNode;

// The files of one Cloud Worker; ready follows the worker's readiness.
class NodeFileConnection : public DefinedConnection {
 public:
  explicit NodeFileConnection(std::shared_ptr<CloudNode> node = {});
  std::shared_ptr<CloudNode> node;
};

}  // namespace tavrixcore
