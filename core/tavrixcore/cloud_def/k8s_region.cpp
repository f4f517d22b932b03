/*
 * Ties a region to the sign-in settings of its service. The settings pointer can be replaced while
 * the region is in use, so it is read and set under a mutex; username and hash key come from
 * whichever settings are current.
 */
#include "tavrixcore/cloud_def/k8s_region.h"

#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

// The base is initialised before the null check in the body runs, so the long name tests the
// pointer first; the pointer is moved into the member only afterwards.
K8sRegion::K8sRegion(std::shared_ptr<K8sConfig> k8s_config, QString name, QString long_name, QString short_name)
    : CloudRegion(std::move(name), long_name.isEmpty() && k8s_config ? default_long_name(*k8s_config) : long_name,
                  QStringLiteral("k8s")),
      short_name(std::move(short_name)),
      k8s_config_(std::move(k8s_config)) {
  if (!k8s_config_) throw InvalidInputError(QStringLiteral("A service region needs its sign-in settings"));
}

std::shared_ptr<K8sConfig> K8sRegion::k8s_config() const {
  TimedLock lock(mutex_);
  return k8s_config_;
}

void K8sRegion::set_k8s_config(std::shared_ptr<K8sConfig> k8s_config) {
  if (!k8s_config) throw InvalidInputError(QStringLiteral("A service region needs its sign-in settings"));
  TimedLock lock(mutex_);
  k8s_config_ = std::move(k8s_config);
}

QString K8sRegion::default_long_name(const K8sConfig& c) {
  const QString region = c.region_name();
  return region.isEmpty() ? c.host_url() : region;
}

QString K8sRegion::username() const { return k8s_config()->username().value_or(QString()); }

QString K8sRegion::hash_key() const { return QStringLiteral("k8s:") + k8s_config()->hash_key(); }

}  // namespace tavrixcore
