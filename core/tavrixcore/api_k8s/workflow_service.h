#pragma once

#include <QString>

namespace tavrixcore {

// A workflow service of a Kubernetes-hosted region.
struct WorkflowService {
  QString key;
  QString name;
  QString url;
};

}  // namespace tavrixcore
