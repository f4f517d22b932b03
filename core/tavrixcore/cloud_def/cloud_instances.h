#pragma once

#include <QList>

#include "tavrixcore/cloud_def/cloud_instance_family.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"

namespace tavrixcore {

// The catalogue of worker sizes: AWS types, Kubernetes sizes and the local container.
class CloudInstances {
 public:
  // Throws InvalidInputError for an unknown type; ("local", "local.container") always exists.
  static CloudInstanceTypeDef find(const QString& cloud, const QString& instance_type);
  // Sizes of a family for a cloud's region, in display order. "k8s" and "local" regions list
  // their own sizes; any other region name lists the AWS catalogue.
  static QList<CloudInstanceTypeDef> filter(CloudInstanceFamily family, const QString& region_name,
                                            bool include_development_instances);
  static QList<CloudInstanceTypeDef> all();
};

}  // namespace tavrixcore
