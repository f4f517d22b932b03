/*
 * Presents the connections of a Kubernetes service region as DefinedConnection objects. Reads turn
 * the client's records into objects through from_record(); writes go the other way, from checked
 * input through data_record() to the client. File connections do not come from the service's
 * records: they are built from the node list callback. get_conn_list() reports a failure by
 * throwing OperationError, while the other public calls hand back an OPResult. Nothing is cached
 * here.
 */
#include "tavrixcore/cloud_node/k8s_connection_provider.h"

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_k8s/k8s_connection_record.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// The kind string is what get_conn_list() compares with a record's kind, so MODEL selects the
// records marked "model". WN_FILE has no kind and gives an empty string; get_conn_list() handles
// that type before it gets here.
QString kind_of(DefinedConnectionType type) {
  switch (type) {
    case DefinedConnectionType::DATA_CONNECTION:
      return QStringLiteral("data");
    case DefinedConnectionType::MODEL:
      return QStringLiteral("model");
    case DefinedConnectionType::WORKFLOW:
      return QStringLiteral("workflow");
    case DefinedConnectionType::EXPERIMENT:
      return QStringLiteral("experiment");
    case DefinedConnectionType::WN_FILE:
      break;
  }
  return QString();
}

// Dereferences conn_conf, so it must not be null; create() and update() both run check_input()
// first. The kind is fixed to "data": the other kinds cannot be written through this provider.
K8sConnectionRecord data_record(const QString& uuid, const QString& name, const ConnConfPtr& conn_conf,
                                const std::optional<QString>& tree_path, bool can_write) {
  K8sConnectionRecord rec;
  rec.uuid = uuid;
  rec.name = name;
  rec.tree_path = tree_path;
  rec.can_write = can_write;
  rec.kind = QStringLiteral("data");
  rec.conn_conf = conn_conf->to_json_clear();
  return rec;
}

}  // namespace

// The client is used without a null check and must be set. An empty nodes callback is allowed and
// means no file connections.
K8sConnectionProvider::K8sConnectionProvider(std::shared_ptr<CloudRegion> region,
                                             std::shared_ptr<K8sConsoleClient> client, NodeList nodes)
    : DefinedConnectionProvider(std::move(region)), client_(std::move(client)), nodes_(std::move(nodes)) {}

std::shared_ptr<DefinedConnection> K8sConnectionProvider::from_record(const K8sConnectionRecord& rec) const {
  std::shared_ptr<DefinedConnection> c;
  if (rec.kind == QLatin1String("model")) {
    c = std::make_shared<ModelsConnection>();
  } else if (rec.kind == QLatin1String("workflow")) {
    c = std::make_shared<WorkflowsConnection>();
  } else if (rec.kind == QLatin1String("experiment")) {
    c = std::make_shared<ExperimentConnection>();
  } else {
    // Any kind not matched above is read as a data connection. Only this branch reads conn_conf,
    // editable and can_write from the record; the built-in kinds keep what their constructors set.
    c = std::make_shared<DefinedConnection>();
    c->conn_conf = ConnConfFactory::from_json(rec.conn_conf, QStringLiteral("connection '%1'").arg(rec.name));
    c->editable = rec.editable;
    c->can_write = rec.can_write;
  }
  c->uuid = rec.uuid;
  c->name = rec.name;
  c->tree_path = rec.tree_path;
  // The key is derived from the tree path and the name, so both must be assigned before this.
  c->key = DefinedConnection::make_key(c->tree_path, c->name);
  c->url = rec.url;
  c->region = region();
  return c;
}

QList<std::shared_ptr<DefinedConnection>> K8sConnectionProvider::get_conn_list(DefinedConnectionType type) {
  QList<std::shared_ptr<DefinedConnection>> out;
  if (type == DefinedConnectionType::WN_FILE) {
    if (!nodes_) return out;
    for (const auto& node : nodes_(region()))
      if (node && node->is_active()) out << std::make_shared<NodeFileConnection>(node);
    return out;
  }
  auto [records, r] = client_->list_connections();
  // The return type has no room for a result, so callers must be ready to catch. An empty list
  // therefore means that nothing matched, not that the service failed.
  if (!r.success) throw OperationError(r);
  const QString kind = kind_of(type);
  for (const K8sConnectionRecord& rec : records) {
    // Filtering before the conversion keeps an unreadable record of another kind from failing this
    // list. One unreadable record of the wanted kind fails it as a whole.
    if (rec.kind != kind) continue;
    try {
      out << from_record(rec);
    } catch (...) {
      throw OperationError(OPResult(
          {.msg = QStringLiteral("The service sent connection '%1' in a form this version cannot read").arg(rec.name),
           .exc_info = true}));
    }
  }
  return out;
}

std::pair<QString, OPResult> K8sConnectionProvider::create(const QString& name, ConnConfPtr conn_conf,
                                                           std::optional<QString> tree_path, bool can_write) {
  const OPResult checked = check_input(name, conn_conf, tree_path);
  if (!checked.success) return {QString(), checked};
  // The record goes out with an empty uuid; the new connection's uuid comes back from the service.
  auto [uuid, r] = client_->create_connection(data_record({}, name, conn_conf, tree_path, can_write));
  // A message sent by the service is kept; the default fills in only an empty one.
  if (r.success && r.msg.isEmpty()) r.msg = QStringLiteral("Created connection %1").arg(name);
  return {r.success ? uuid : QString(), r};
}

OPResult K8sConnectionProvider::update(const QString& conn_uuid, const QString& name, ConnConfPtr conn_conf,
                                       std::optional<QString> tree_path, bool can_write) {
  const OPResult checked = check_input(name, conn_conf, tree_path);
  if (!checked.success) return checked;
  return client_->update_connection(data_record(conn_uuid, name, conn_conf, tree_path, can_write));
}

std::pair<std::shared_ptr<DefinedConnection>, OPResult> K8sConnectionProvider::get_conn(const QString& conn_uuid) {
  auto [rec, r] = client_->get_connection(conn_uuid);
  if (!r.success) return {nullptr, r};
  // from_record() can throw on unreadable settings; here that becomes a failed result with a null
  // connection, where get_conn_list() throws.
  try {
    return {from_record(rec), r};
  } catch (...) {
    return {nullptr, OPResult({.msg = QStringLiteral("The service sent connection '%1' in a form this version "
                                                     "cannot read")
                                          .arg(rec.name),
                               .exc_info = true})};
  }
}

OPResult K8sConnectionProvider::delete_conn(const QString& conn_uuid) { return client_->delete_connection(conn_uuid); }

}  // namespace tavrixcore
