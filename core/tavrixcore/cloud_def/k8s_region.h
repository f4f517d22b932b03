#pragma once

#include <memory>

#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

class K8sConfig;

// The region of one signed-in Kubernetes-hosted service.
class K8sRegion : public CloudRegion {
 public:
  explicit K8sRegion(std::shared_ptr<K8sConfig> k8s_config, QString name = QStringLiteral("k8s"),
                     QString long_name = {}, QString short_name = {});

  QString short_name;

  std::shared_ptr<K8sConfig> k8s_config() const;
  // The next refresh uses the new sign-in settings.
  void set_k8s_config(std::shared_ptr<K8sConfig> k8s_config);
  QString username() const;
  // The cluster's region name from the console, else the host.
  static QString default_long_name(const K8sConfig& c);

  QString hash_key() const override;  // "k8s:" + the sign-in's hash key
  bool is_k8s() const override { return true; }

 private:
  mutable TimedMutex mutex_{QStringLiteral("k8s region")};
  std::shared_ptr<K8sConfig> k8s_config_;
};

}  // namespace tavrixcore
