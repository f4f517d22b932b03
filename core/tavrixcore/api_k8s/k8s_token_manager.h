#pragma once

#include <QString>
#include <optional>

#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

// The tokens of one sign-in to a Kubernetes-hosted service. The refresh token is the current one: a request
// that rotates it leaves the new token here. Thread-safe.
class K8sTokenManager {
 public:
  K8sTokenManager(QString host_url, QString email, QString password = {});

  QString host_url() const { return host_url_; }
  QString email() const { return email_; }
  std::optional<QString> refresh_token() const;
  void set_refresh_token(std::optional<QString> token);

 private:
  mutable TimedMutex mutex_{QStringLiteral("k8s tokens")};
  QString host_url_;
  QString email_;
  QString password_;
  std::optional<QString> refresh_token_;
};

}  // namespace tavrixcore
