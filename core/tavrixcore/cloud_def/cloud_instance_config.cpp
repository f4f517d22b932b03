#include "tavrixcore/cloud_def/cloud_instance_config.h"

#include <QUuid>

namespace tavrixcore {

CloudInstanceConfig::CloudInstanceConfig() : CloudInstanceConfig(Init{}) {}

CloudInstanceConfig::CloudInstanceConfig(const Init& init)
    : uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      launch_instance_settings(init.launch_instance_settings),
      disk_size(init.disk_size),
      key_pair_name(init.key_pair_name),
      name(init.name),
      instance_template(init.instance_template),
      instance_profile_name(init.instance_profile_name) {}

}  // namespace tavrixcore
