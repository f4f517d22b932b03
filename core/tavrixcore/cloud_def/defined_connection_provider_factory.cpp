/*
 * Chooses the provider for a region: the file store for local, container and AWS regions, the
 * installed maker for Kubernetes, and the base provider otherwise.
 */
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"

#include <mutex>

#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// A function-local static is built on first use, so a maker can be installed even during static
// initialisation.
std::mutex& maker_mutex() {
  static std::mutex m;
  return m;
}

DefinedConnectionProviderFactory::ServiceProviderMaker& service_maker() {
  static DefinedConnectionProviderFactory::ServiceProviderMaker maker;
  return maker;
}

}  // namespace

void DefinedConnectionProviderFactory::set_service_provider_maker(ServiceProviderMaker maker) {
  std::lock_guard g(maker_mutex());
  service_maker() = std::move(maker);
}

std::shared_ptr<DefinedConnectionProvider> DefinedConnectionProviderFactory::get_defined_conn_provider(
    std::shared_ptr<CloudRegion> region) {
  if (!region) throw InvalidInputError(QStringLiteral("No region given for stored connections"));
  if (region->is_local() || region->is_local_container() || region->is_aws())
    return std::make_shared<LocalStoreConnectionProvider>(std::move(region));
  // Service regions keep their connections in the service.
  ServiceProviderMaker maker;
  {
    // The maker is copied under the lock and called after it, so a slow maker does not hold up
    // other threads.
    std::lock_guard g(maker_mutex());
    maker = service_maker();
  }
  if (region->is_k8s() && maker) return maker(std::move(region));
  return std::make_shared<DefinedConnectionProvider>(std::move(region));
}

}  // namespace tavrixcore
