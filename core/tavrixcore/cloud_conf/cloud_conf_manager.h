#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/cloud_conf/cloud_conf.h"

namespace tavrixcore {

// The user's AWS accounts in core.conf, and the local AWS profiles of ~/.aws (below CorePaths::home()).
class CloudConfManager {
 public:
  QList<CloudConf> get_cloud_config_list() const;
  std::optional<CloudConf> get_default_cloud_conf() const;
  // Removes the account; the default moves to the next account, or -1 when none is left.
  bool delete_cloud_config(const CloudConf& conf);
  std::optional<CloudConf> from_profile(const QString& profile) const;
  QStringList list_local_aws_profiles() const;
};

}  // namespace tavrixcore
