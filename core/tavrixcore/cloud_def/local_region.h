/*
 * Declares the region for the local machine, which is told apart by is_local() and the hash key
 * "local".
 */
#pragma once

#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// The local machine.
class LocalRegion : public CloudRegion {
 public:
  LocalRegion();
  QString hash_key() const override { return QStringLiteral("local"); }
  bool is_local() const override { return true; }
};

}  // namespace tavrixcore
