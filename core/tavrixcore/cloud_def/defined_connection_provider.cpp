#include "tavrixcore/cloud_def/defined_connection_provider.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

DefinedConnectionProvider::DefinedConnectionProvider(std::shared_ptr<CloudRegion> region)
    : region_(std::move(region)) {}

DefinedConnectionProvider::~DefinedConnectionProvider() = default;

OPResult DefinedConnectionProvider::not_available() const {
  if (region_ && region_->is_k8s())
    return OPResult::fail(QStringLiteral("Kubernetes service regions are not available in this build yet"), {},
                          OPResultErrorCode::NOT_SUPPORTED);
  return OPResult::fail(QStringLiteral("Stored connections of %1 are not available in this build yet")
                            .arg(region_ ? region_->long_name : QString()),
                        {}, OPResultErrorCode::NOT_SUPPORTED);
}

QList<std::shared_ptr<DefinedConnection>> DefinedConnectionProvider::get_conn_list(DefinedConnectionType) {
  throw OperationError(not_available());
}

std::pair<QString, OPResult> DefinedConnectionProvider::create(const QString&, ConnConfPtr, std::optional<QString>,
                                                               bool) {
  return {QString(), not_available()};
}

OPResult DefinedConnectionProvider::update(const QString&, const QString&, ConnConfPtr, std::optional<QString>, bool) {
  return not_available();
}

std::pair<std::shared_ptr<DefinedConnection>, OPResult> DefinedConnectionProvider::get_conn(const QString&) {
  return {nullptr, not_available()};
}

OPResult DefinedConnectionProvider::delete_conn(const QString&) { return not_available(); }

}  // namespace tavrixcore
