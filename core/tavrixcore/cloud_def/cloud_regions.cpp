#include "tavrixcore/cloud_def/cloud_regions.h"

#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

const QList<std::shared_ptr<AWSRegion>>& aws_catalogue() {
  static const QList<std::shared_ptr<AWSRegion>> regions = [] {
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("us-east-1"), QStringLiteral("US East (N. Virginia)")},
        {QStringLiteral("us-east-2"), QStringLiteral("US East (Ohio)")},
        {QStringLiteral("us-west-1"), QStringLiteral("US West (N. California)")},
        {QStringLiteral("us-west-2"), QStringLiteral("US West (Oregon)")},
        {QStringLiteral("ca-central-1"), QStringLiteral("Canada (Central)")},
        {QStringLiteral("eu-west-1"), QStringLiteral("Europe (Ireland)")},
        {QStringLiteral("eu-west-2"), QStringLiteral("Europe (London)")},
        {QStringLiteral("eu-central-1"), QStringLiteral("Europe (Frankfurt)")},
        {QStringLiteral("ap-south-1"), QStringLiteral("Asia Pacific (Mumbai)")},
        {QStringLiteral("ap-southeast-1"), QStringLiteral("Asia Pacific (Singapore)")},
        {QStringLiteral("ap-southeast-2"), QStringLiteral("Asia Pacific (Sydney)")},
        {QStringLiteral("ap-northeast-1"), QStringLiteral("Asia Pacific (Tokyo)")},
    };
    QList<std::shared_ptr<AWSRegion>> out;
    for (const auto& n : names) out << std::make_shared<AWSRegion>(n.first, n.second);
    return out;
  }();
  return regions;
}

std::shared_ptr<LocalContainerRegion> container_region_object() {
  static const auto region = std::make_shared<LocalContainerRegion>();
  return region;
}

TimedMutex& k8s_mutex() {
  static TimedMutex m(QStringLiteral("k8s regions"));
  return m;
}

QList<std::shared_ptr<K8sRegion>>& k8s_cache() {
  static QList<std::shared_ptr<K8sRegion>> regions;
  return regions;
}

QList<std::shared_ptr<K8sRegion>> reconcile_k8s_regions() {
  // The configuration is read before the lock is taken.
  QList<std::shared_ptr<K8sConfig>> configs;
  for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get()) {
    try {
      configs << K8sConfig::from_map(m);
    } catch (const std::exception& e) {
      log_manager_glbl().get_logger().warning(
          QStringLiteral("Skipped an unreadable service sign-in: %1").arg(e.what()));
    }
  }
  TimedLock lock(k8s_mutex());
  QList<std::shared_ptr<K8sRegion>> out;
  for (const auto& c : configs) {
    std::shared_ptr<K8sRegion> region;
    for (const auto& old : k8s_cache()) {
      if (old->k8s_config()->hash_key() == c->hash_key()) {
        region = old;
        break;
      }
    }
    // The long name is a plain field read without a lock: a sign-in whose cluster names a new region gets a
    // new region object rather than a changed one.
    if (region && region->long_name != K8sRegion::default_long_name(*c)) region.reset();
    if (region) {
      if (!region->k8s_config()->same_settings(*c)) region->set_k8s_config(c);
    } else {
      region = std::make_shared<K8sRegion>(c);
    }
    out << region;
  }
  k8s_cache() = out;
  return out;
}

}  // namespace

std::shared_ptr<LocalRegion> CloudRegions::get_local_region() {
  static const auto region = std::make_shared<LocalRegion>();
  return region;
}

std::shared_ptr<LocalContainerRegion> CloudRegions::get_local_container_region() {
  if (!core_conf_glbl().cloud__local_container_enabled.get()) return nullptr;
  return container_region_object();
}

QList<std::shared_ptr<AWSRegion>> CloudRegions::get_aws_regions() { return aws_catalogue(); }

QList<std::shared_ptr<K8sRegion>> CloudRegions::get_k8s_regions() { return reconcile_k8s_regions(); }

QList<std::shared_ptr<CloudRegion>> CloudRegions::get_all_regions() {
  QList<std::shared_ptr<CloudRegion>> out;
  out << get_local_region();
  if (auto c = get_local_container_region()) out << c;
  for (const auto& r : get_k8s_regions()) out << r;
  for (const auto& r : aws_catalogue()) out << r;
  return out;
}

std::shared_ptr<CloudRegion> CloudRegions::find(const QString& cloud, const QString& name) {
  for (const auto& r : get_all_regions()) {
    if (r->cloud.compare(cloud, Qt::CaseInsensitive) == 0 && r->name == name) return r;
  }
  throw InvalidInputError(QStringLiteral("Unknown region %1 of %2").arg(name, cloud));
}

std::shared_ptr<CloudRegion> CloudRegions::find_with_hash_key(const QString& hash_key) {
  for (const auto& r : get_all_regions())
    if (r->hash_key() == hash_key) return r;
  return nullptr;
}

void CloudRegions::reset_region_list() {
  // The local and AWS regions are fixed and the container region follows the configuration at each read.
  reconcile_k8s_regions();
}

bool CloudRegions::are_region_lists_same(const QList<std::shared_ptr<CloudRegion>>& a,
                                         const QList<std::shared_ptr<CloudRegion>>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!a.at(i) || !b.at(i)) {
      if (a.at(i) != b.at(i)) return false;
      continue;
    }
    if (a.at(i)->hash_key() != b.at(i)->hash_key()) return false;
    const auto* ka = dynamic_cast<const K8sRegion*>(a.at(i).get());
    const auto* kb = dynamic_cast<const K8sRegion*>(b.at(i).get());
    if (ka && kb && !ka->k8s_config()->same_settings(*kb->k8s_config())) return false;
  }
  return true;
}

}  // namespace tavrixcore
