#include "tavrixcore/api_k8s/k8s_token_manager.h"

namespace tavrixcore {

K8sTokenManager::K8sTokenManager(QString host_url, QString email, QString password)
    : host_url_(std::move(host_url)), email_(std::move(email)), password_(std::move(password)) {}

std::optional<QString> K8sTokenManager::refresh_token() const {
  TimedLock lock(mutex_);
  return refresh_token_;
}

void K8sTokenManager::set_refresh_token(std::optional<QString> token) {
  TimedLock lock(mutex_);
  refresh_token_ = std::move(token);
}

}  // namespace tavrixcore
