#pragma once

#include <QString>

namespace tavrixcore {

// The cluster behind a Kubernetes-hosted service region.
struct ClusterDefinition {
  QString name;
  QString region_name;
};

}  // namespace tavrixcore
