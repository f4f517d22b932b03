#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "tavrixcore/cloud_def/cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// One AWS account of the user. Built with designated initialisers: CloudConf({.cloud = "AWS", ...}).
class CloudConf {
 public:
  struct Init {
    QString cloud = QStringLiteral("AWS");
    QString cloud_region_name;
    QString account_id;
    QString user_name;
    QString access_key;
    QString secret_key;
    QString profile;
    QString instance_profile_name;
    QString mfa_device;
  };

  CloudConf() = default;
  explicit CloudConf(const Init& init);

  QString cloud, cloud_region_name, account_id, user_name, access_key, secret_key, profile, instance_profile_name,
      mfa_device;

  std::shared_ptr<CloudRegion> cloud_region() const;  // null for an unknown region
  bool is_ready() const;                              // keys or a profile present
  // The account's credentials; a profile-based account reads its keys from the profile.
  std::shared_ptr<CloudAuth> cloud_auth() const;
  // The stored form; the secret key is protected by core.conf's store.
  QVariantMap to_conf_dict() const;
  // Reads a stored record; a protected secret key is revealed.
  static CloudConf from_conf_dict(const QVariantMap& d);
  bool same_account(const CloudConf& o) const;
};

}  // namespace tavrixcore
