#include "tavrixcore/cloud_def/cloud_instance_family.h"

namespace tavrixcore {

QString value(CloudInstanceFamily family) {
  switch (family) {
    case CloudInstanceFamily::GENERAL:
      return QStringLiteral("General Purpose");
    case CloudInstanceFamily::COMPUTE:
      return QStringLiteral("Compute Optimized");
    case CloudInstanceFamily::MEMORY:
      return QStringLiteral("Memory Optimized");
    case CloudInstanceFamily::GPU:
      return QStringLiteral("GPU");
  }
  return QString();
}

QList<CloudInstanceFamily> CloudInstanceFamily_to_list() {
  return {CloudInstanceFamily::GENERAL, CloudInstanceFamily::COMPUTE, CloudInstanceFamily::MEMORY,
          CloudInstanceFamily::GPU};
}

}  // namespace tavrixcore
