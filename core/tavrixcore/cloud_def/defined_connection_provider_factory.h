#pragma once

#include "tavrixcore/cloud_def/defined_connection_provider.h"

namespace tavrixcore {

class DefinedConnectionProviderFactory {
 public:
  // Throws InvalidInputError for a null region.
  static std::shared_ptr<DefinedConnectionProvider> get_defined_conn_provider(std::shared_ptr<CloudRegion> region);
};

}  // namespace tavrixcore
