#pragma once

#include <functional>

#include "tavrixcore/cloud_def/defined_connection_provider.h"

namespace tavrixcore {

class DefinedConnectionProviderFactory {
 public:
  // Throws InvalidInputError for a null region.
  static std::shared_ptr<DefinedConnectionProvider> get_defined_conn_provider(std::shared_ptr<CloudRegion> region);

  // Kubernetes service regions keep their connections in the service; the cloud manager, which talks to it,
  // installs the maker. Without one their provider answers NOT_SUPPORTED.
  using ServiceProviderMaker = std::function<std::shared_ptr<DefinedConnectionProvider>(std::shared_ptr<CloudRegion>)>;
  static void set_service_provider_maker(ServiceProviderMaker maker);
};

}  // namespace tavrixcore
