#pragma once

#include <QList>
#include <memory>

#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_region.h"

namespace tavrixcore {

// Registry of the regions this installation knows. Thread-safe.
class CloudRegions {
 public:
  static std::shared_ptr<LocalRegion> get_local_region();  // the same object every call
  // Null while local containers are disabled in the configuration.
  static std::shared_ptr<LocalContainerRegion> get_local_container_region();
  // One per sign-in of the configuration, in its order; regions of unchanged sign-ins are the same objects.
  static QList<std::shared_ptr<K8sRegion>> get_k8s_regions();
  static QList<std::shared_ptr<AWSRegion>> get_aws_regions();  // static catalogue, fixed order
  // Every region: local machine, local containers (when enabled), service regions, AWS.
  static QList<std::shared_ptr<CloudRegion>> get_all_regions();
  // Throws InvalidInputError for an unknown region.
  static std::shared_ptr<CloudRegion> find(const QString& cloud, const QString& name);
  static std::shared_ptr<CloudRegion> find_with_hash_key(const QString& hash_key);  // null when unknown
  // Rebuilds the service regions from the configuration, keeping the objects of unchanged sign-ins.
  static void reset_region_list();
  // Same hash keys in the same order, and equal sign-in settings for service regions.
  static bool are_region_lists_same(const QList<std::shared_ptr<CloudRegion>>& a,
                                    const QList<std::shared_ptr<CloudRegion>>& b);
};

}  // namespace tavrixcore
