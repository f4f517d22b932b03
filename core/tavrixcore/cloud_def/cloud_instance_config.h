#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "tavrixcore/cloud_def/instance_template.h"

namespace tavrixcore {

// How a Cloud Worker is (or was) launched. Built with designated initialisers:
// CloudInstanceConfig({.disk_size = 100, .name = "Worker-3"}).
class CloudInstanceConfig {
 public:
  struct Init {
    QVariantMap launch_instance_settings;
    std::optional<int> disk_size;
    QString key_pair_name;
    QString name;
    std::shared_ptr<InstanceTemplate> instance_template;
    std::optional<QString> instance_profile_name;
  };

  CloudInstanceConfig();
  explicit CloudInstanceConfig(const Init& init);

  QString uuid;  // assigned at construction
  QVariantMap launch_instance_settings;
  std::optional<int> disk_size;
  QString key_pair_name;
  QString name;
  std::shared_ptr<InstanceTemplate> instance_template;  // may be null
  std::optional<QString> instance_profile_name;
};

}  // namespace tavrixcore
