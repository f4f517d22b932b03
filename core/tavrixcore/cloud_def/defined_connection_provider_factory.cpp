#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"

#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

std::shared_ptr<DefinedConnectionProvider> DefinedConnectionProviderFactory::get_defined_conn_provider(
    std::shared_ptr<CloudRegion> region) {
  if (!region) throw InvalidInputError(QStringLiteral("No region given for stored connections"));
  if (region->is_local() || region->is_local_container() || region->is_aws())
    return std::make_shared<LocalStoreConnectionProvider>(std::move(region));
  // Service regions keep their connections in the service.
  return std::make_shared<DefinedConnectionProvider>(std::move(region));
}

}  // namespace tavrixcore
