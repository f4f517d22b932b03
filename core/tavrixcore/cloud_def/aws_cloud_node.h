#pragma once

#include <functional>

#include "tavrixcore/cloud_def/cloud_node.h"

namespace tavrixcore {

// A worker on an AWS machine image.
class AWSCloudNode : public CloudNode {
 public:
  using CloudNode::CloudNode;
  bool is_aws_ami() const override { return true; }
};

}  // namespace tavrixcore
