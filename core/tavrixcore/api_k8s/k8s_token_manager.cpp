#include "tavrixcore/api_k8s/k8s_token_manager.h"

#include "tavrixcore/core_def/errors.h"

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

QString K8sTokenManager::access_token() const {
  TimedLock lock(mutex_);
  return access_token_;
}

void K8sTokenManager::set_access_token(const QString& token) {
  TimedLock lock(mutex_);
  access_token_ = token;
}

std::optional<QString> K8sTokenManager::username() const {
  TimedLock lock(mutex_);
  return username_;
}

QString K8sTokenManager::expired_message(const QString& host_url) {
  return QStringLiteral("Your sign-in to %1 has expired. Please sign in again.").arg(host_url);
}

K8sToken K8sTokenManager::take(const K8sToken& token) {
  TimedLock lock(mutex_);
  refresh_token_ = token.refresh_token;
  access_token_ = token.access_token;
  if (!token.username.isEmpty()) username_ = token.username;
  return token;
}

K8sToken K8sTokenManager::login_with_credentials() {
  throw OperationError(
      OPResult::fail(QStringLiteral("Signing in to the hosted service is not available in this build yet"), {},
                     OPResultErrorCode::NOT_SUPPORTED));
}

K8sToken K8sTokenManager::refresh() {
  throw OperationError(
      OPResult::fail(QStringLiteral("Signing in to the hosted service is not available in this build yet"), {},
                     OPResultErrorCode::NOT_SUPPORTED));
}

}  // namespace tavrixcore
