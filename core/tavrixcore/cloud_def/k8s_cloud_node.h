#pragma once

#include <functional>

#include "tavrixcore/cloud_def/cloud_node.h"

namespace tavrixcore {

// A worker of a Kubernetes-hosted service; its pages need a bearer token.
class K8sCloudNode : public CloudNode {
 public:
  using CloudNode::CloudNode;
  bool is_k8s() const override { return true; }
  // The token source belongs to the service client (wait = false: never calls the service); without one the
  // worker has no token yet.
  void set_token_provider(std::function<QString(bool wait)> provider);
  QString get_jwt_access_token() const override;
  QString get_cached_jwt_access_token() const override;

 private:
  QString token(bool wait) const;

  mutable TimedMutex token_mutex_{QStringLiteral("k8s node token")};
  std::function<QString(bool)> token_provider_;
};

}  // namespace tavrixcore
