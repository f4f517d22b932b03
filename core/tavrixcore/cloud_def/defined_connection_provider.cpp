/*
 * Serves as the fallback for a region without a store: its operations on connections answer
 * NOT_SUPPORTED. A derived provider overrides them and can run the shared input check before it
 * writes.
 */
#include "tavrixcore/cloud_def/defined_connection_provider.h"

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/tvx_validator.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

DefinedConnectionProvider::DefinedConnectionProvider(std::shared_ptr<CloudRegion> region)
    : region_(std::move(region)) {}

DefinedConnectionProvider::~DefinedConnectionProvider() = default;

// A null region is tolerated and leaves the name blank. Kubernetes has its own text because the
// factory gives such a region this plain class when no service maker is installed.
OPResult DefinedConnectionProvider::not_available() const {
  const QString name = region_ ? region_->long_name : QString();
  if (region_ && region_->is_k8s())
    return OPResult::fail(
        QStringLiteral("The Kubernetes region %1 has no signed-in service to keep its connections: sign in under "
                       "Settings")
            .arg(name),
        {}, OPResultErrorCode::NOT_SUPPORTED);
  return OPResult::fail(QStringLiteral("The region %1 keeps no stored connections").arg(name), {},
                        OPResultErrorCode::NOT_SUPPORTED);
}

OPResult DefinedConnectionProvider::check_input(const QString& name, const ConnConfPtr& conn_conf,
                                                const std::optional<QString>& tree_path) {
  auto user_fail = [](const QString& msg) {
    return OPResult({.success = false, .msg = msg, .error_code = OPResultErrorCode::INVALID_INPUT, .user_error = true});
  };
  // The checks run in order and the first failure is the answer; the null test has to come before
  // conn_conf is dereferenced.
  if (name.trimmed().isEmpty()) return user_fail(QStringLiteral("A connection needs a name"));
  if (const QString path_error = DefinedConnection::tree_path_error(tree_path); !path_error.isEmpty())
    return user_fail(path_error);
  if (!conn_conf) return user_fail(QStringLiteral("A connection needs its settings"));
  if (conn_conf->conn_type == TVXConn::IN_MEMORY)
    return user_fail(QStringLiteral("In-memory data cannot be stored as a connection"));
  // An empty error text means the settings pass. The field name goes into details as well, so a
  // caller can find it without parsing the message.
  const auto [field, error] = TVXValidator::validate(*conn_conf);
  if (!error.isEmpty()) {
    OPResult r = user_fail(QStringLiteral("%1: %2").arg(field, error));
    r.details = field;
    return r;
  }
  return OPResult::ok();
}

// A plain list has no room for a result, so this one throws while the other operations return it.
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
