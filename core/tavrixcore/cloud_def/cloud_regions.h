#pragma once

#include <QList>
#include <memory>

#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_region.h"

namespace tavrixcore {

// Registry of the regions this installation knows. Thread-safe.
class CloudRegions {
 public:
  static std::shared_ptr<LocalRegion> get_local_region();  // the same object every call
  // Null while local containers are disabled in the configuration.
  static std::shared_ptr<LocalContainerRegion> get_local_container_region();
  static QList<std::shared_ptr<AWSRegion>> get_aws_regions();  // static catalogue, fixed order
  // Every region in display order: local machine, local containers (when enabled), AWS.
  static QList<std::shared_ptr<CloudRegion>> get_all_regions();
  // Throws InvalidInputError for an unknown region.
  static std::shared_ptr<CloudRegion> find(const QString& cloud, const QString& name);
  static std::shared_ptr<CloudRegion> find_with_hash_key(const QString& hash_key);  // null when unknown
  static void reset_region_list();
  static bool are_region_lists_same(const QList<std::shared_ptr<CloudRegion>>& a,
                                    const QList<std::shared_ptr<CloudRegion>>& b);
};

}  // namespace tavrixcore
