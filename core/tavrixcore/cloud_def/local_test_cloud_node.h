#pragma once

#include "tavrixcore/cloud_def/aws_cloud_node.h"

namespace tavrixcore {

// A worker in a local container: an AWS-like worker on this machine.
class LocalTestCloudNode : public AWSCloudNode {
 public:
  using AWSCloudNode::AWSCloudNode;
  bool is_aws_ami() const override { return false; }
  bool is_local_container() const override { return true; }
};

}  // namespace tavrixcore
