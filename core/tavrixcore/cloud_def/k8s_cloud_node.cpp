/*
 * Hands out a worker's bearer token by asking the installed provider, telling it whether it may
 * wait.
 */
#include "tavrixcore/cloud_def/k8s_cloud_node.h"

namespace tavrixcore {

void K8sCloudNode::set_token_provider(std::function<QString(bool wait)> provider) {
  TimedLock lock(token_mutex_);
  token_provider_ = std::move(provider);
}

QString K8sCloudNode::get_jwt_access_token() const { return token(true); }

QString K8sCloudNode::get_cached_jwt_access_token() const { return token(false); }

QString K8sCloudNode::token(bool wait) const {
  std::function<QString(bool)> provider;
  {
    TimedLock lock(token_mutex_);
    // Copied so that the provider runs without the lock, which a waiting call could otherwise hold
    // for long.
    provider = token_provider_;
  }
  return provider ? provider(wait) : QString();
}

}  // namespace tavrixcore
