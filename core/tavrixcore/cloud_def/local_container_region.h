#pragma once

#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// Workers in local containers. Not a LocalRegion: code testing for the local machine must not match it.
class LocalContainerRegion : public CloudRegion {
 public:
  LocalContainerRegion();
  QString hash_key() const override { return QStringLiteral("local-container"); }
  bool is_local_container() const override { return true; }
};

}  // namespace tavrixcore
