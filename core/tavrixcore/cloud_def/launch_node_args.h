#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "tavrixcore/cloud_def/cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instance_config.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// Both launch call shapes: AWS (auth, user name, wait) and local containers (without).
struct LaunchNodeArgs {
  std::shared_ptr<CloudRegion> region;
  std::shared_ptr<CloudAuth> auth;
  CloudInstanceTypeDef instance_type_def;
  std::shared_ptr<CloudInstanceConfig> instance_config;
  QString username;
  bool wait_until_cloud_provider_ready = false;
  QVariantMap additional_params;
};

}  // namespace tavrixcore
