#pragma once

#include <QString>
#include <optional>

#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

// Tokens a sign-in answers. Secrets: never log or show them.
struct K8sToken {
  QString refresh_token;
  QString username;
  QString access_token;
};

// The tokens of one sign-in to a Kubernetes-hosted service. The refresh token is the current one: a request
// that rotates it leaves the new token here. Thread-safe; the network calls are for background jobs.
class K8sTokenManager {
 public:
  K8sTokenManager(QString host_url, QString email, QString password = {});

  QString host_url() const { return host_url_; }
  QString email() const { return email_; }
  std::optional<QString> refresh_token() const;
  void set_refresh_token(std::optional<QString> token);
  // The access token of the last sign-in or refresh; "" before one.
  QString access_token() const;
  void set_access_token(const QString& token);
  std::optional<QString> username() const;

  // Signs in with the e-mail and password. Throws OperationError: UNAUTHORIZED (is_unauthorized) for a wrong
  // password or an unknown account, the network error when the service cannot be reached.
  K8sToken login_with_credentials();
  // New access and refresh tokens for the current refresh token. Throws OperationError: UNAUTHORIZED with
  // is_unauthorized and expired_message() when the service refuses it.
  K8sToken refresh();

  // "Your sign-in to <host> has expired. Please sign in again."
  static QString expired_message(const QString& host_url);

 private:
  K8sToken take(const K8sToken& token);

  mutable TimedMutex mutex_{QStringLiteral("k8s tokens")};
  QString host_url_;
  QString email_;
  QString password_;
  std::optional<QString> refresh_token_;
  QString access_token_;
  std::optional<QString> username_;
};

}  // namespace tavrixcore
