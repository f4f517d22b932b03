#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

// One sign-in to a Kubernetes-hosted service. Shared (Ptr); fields through accessors with a short lock,
// because the token refresh writes them from its job.
class K8sConfig {
 public:
  K8sConfig(QString host_url, QString email, std::optional<QString> refresh_token = {},
            std::optional<QString> username = {});
  K8sConfig(const K8sConfig&) = delete;
  K8sConfig& operator=(const K8sConfig&) = delete;

  QString host_url() const;
  QString email() const;  // lower-case
  std::optional<QString> refresh_token() const;
  void set_refresh_token(std::optional<QString> token);
  std::optional<QString> username() const;
  void set_username(std::optional<QString> name);
  QString cluster_name() const;
  void set_cluster_name(const QString& name);
  QString region_name() const;
  void set_region_name(const QString& name);
  // Kept protected in memory too; password() reveals it.
  void set_password(const QString& password);
  std::optional<QString> password() const;

  // Identity of the sign-in: lower-case host without a trailing "/" + "|" + e-mail; a new token keeps it.
  QString hash_key() const;
  // Every field equal, tokens and the saved password included.
  bool same_settings(const K8sConfig& o) const;
  std::shared_ptr<K8sConfig> clone() const;

  // Secrets protected. from_map reads both protected and clear values; throws InvalidInputError
  // without a host or an e-mail.
  QVariantMap to_map() const;
  static std::shared_ptr<K8sConfig> from_map(const QVariantMap& m);
  // The same record as JSON (core.conf's form).
  QJsonObject to_json() const;
  static std::shared_ptr<K8sConfig> from_json(const QJsonObject& o);

 private:
  mutable TimedMutex mutex_{QStringLiteral("k8s config")};
  QString host_url_;
  QString email_;
  std::optional<QString> refresh_token_;
  std::optional<QString> username_;
  QString cluster_name_;
  QString region_name_;
  std::optional<QString> protected_password_;
};

}  // namespace tavrixcore
