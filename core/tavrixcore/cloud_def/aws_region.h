#pragma once

#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// One AWS region of the static catalogue.
class AWSRegion : public CloudRegion {
 public:
  AWSRegion(QString name, QString long_name);
  QString hash_key() const override { return QStringLiteral("AWS:") + name; }
  bool is_aws() const override { return true; }
};

}  // namespace tavrixcore
