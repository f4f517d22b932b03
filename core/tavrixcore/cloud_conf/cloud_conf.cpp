/*
 * Describes one cloud account and converts it into a region, credentials or a stored map.
 * `to_conf_dict` and `from_conf_dict` are a pair and must use the same field names, or a value is
 * lost on the next load. Credentials come from the account's own keys or, when one is missing,
 * from its named profile.
 */
#include "tavrixcore/cloud_conf/cloud_conf.h"

#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/secret_store.h"

namespace tavrixcore {

CloudConf::CloudConf(const Init& i)
    : cloud(i.cloud),
      cloud_region_name(i.cloud_region_name),
      account_id(i.account_id),
      user_name(i.user_name),
      access_key(i.access_key),
      secret_key(i.secret_key),
      profile(i.profile),
      instance_profile_name(i.instance_profile_name),
      mfa_device(i.mfa_device) {}

std::shared_ptr<CloudRegion> CloudConf::cloud_region() const {
  try {
    // The lookup throws for an unknown region; callers get null and must test for it.
    return CloudRegions::find(cloud, cloud_region_name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Blank text counts as missing. A profile name is enough, without checking here that the profile
// exists.
bool CloudConf::is_ready() const {
  return (!access_key.trimmed().isEmpty() && !secret_key.trimmed().isEmpty()) || !profile.trimmed().isEmpty();
}

std::shared_ptr<CloudAuth> CloudConf::cloud_auth() const {
  // The account's own keys win when both are set. If the profile cannot be found, the credentials
  // carry empty keys and just its name.
  if (!profile.trimmed().isEmpty() && (access_key.isEmpty() || secret_key.isEmpty())) {
    const std::optional<CloudConf> from = CloudConfManager().from_profile(profile);
    if (from) return std::make_shared<AWSCloudAuth>(from->access_key, from->secret_key, profile);
    return std::make_shared<AWSCloudAuth>(QString(), QString(), profile);
  }
  return std::make_shared<AWSCloudAuth>(access_key, secret_key,
                                        profile.isEmpty() ? std::nullopt : std::optional<QString>(profile));
}

QVariantMap CloudConf::to_conf_dict() const {
  QVariantMap d{{"cloud", cloud},           {"cloud_region_name", cloud_region_name},
                {"account_id", account_id}, {"user_name", user_name},
                {"access_key", access_key}, {"secret_key", secret_key},
                {"profile", profile},       {"instance_profile_name", instance_profile_name},
                {"mfa_device", mfa_device}};
  return SecretJsonListCodec::protect_fields(d);
}

CloudConf CloudConf::from_conf_dict(const QVariantMap& d) {
  CloudConf c;
  c.cloud = d.value("cloud", QStringLiteral("AWS")).toString();
  c.cloud_region_name = d.value("cloud_region_name").toString();
  c.account_id = d.value("account_id").toString();
  c.user_name = d.value("user_name").toString();
  c.access_key = d.value("access_key").toString();
  const QString secret = d.value("secret_key").toString();
  // A secret stored as plain text is taken as it stands, so both forms of record load.
  c.secret_key = SecretStore::is_protected(secret)
                     ? secret_store_glbl().reveal_or_empty(secret, QStringLiteral("AWS secret key"))
                     : secret;
  c.profile = d.value("profile").toString();
  c.instance_profile_name = d.value("instance_profile_name").toString();
  c.mfa_device = d.value("mfa_device").toString();
  return c;
}

// Keys, user and profile are not compared, while the region is: one account id in two regions
// counts as two accounts.
bool CloudConf::same_account(const CloudConf& o) const {
  return cloud == o.cloud && account_id == o.account_id && cloud_region_name == o.cloud_region_name;
}

}  // namespace tavrixcore
