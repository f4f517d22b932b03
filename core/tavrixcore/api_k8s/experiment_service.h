#pragma once

#include <QString>

namespace tavrixcore {

// An experiment service of a Kubernetes-hosted region.
struct ExperimentService {
  QString key;
  QString name;
  QString url;
};

}  // namespace tavrixcore
