#pragma once

#include <functional>
#include <memory>

#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"

namespace tavrixcore {

class K8sConsoleClient;
struct K8sConnectionRecord;

// Defined connections of a Kubernetes service region: data connections stored by the service (their secrets
// travel only inside request bodies and the service keeps them protected), the built-in models, workflow and
// experiment connections, and one file connection per active worker of the region. Another user's connections
// are the service's to refuse.
class K8sConnectionProvider : public DefinedConnectionProvider {
 public:
  using NodeList = std::function<QList<std::shared_ptr<CloudNode>>(const std::shared_ptr<CloudRegion>&)>;
  K8sConnectionProvider(std::shared_ptr<CloudRegion> region, std::shared_ptr<K8sConsoleClient> client, NodeList nodes);

  QList<std::shared_ptr<DefinedConnection>> get_conn_list(DefinedConnectionType type) override;
  std::pair<QString, OPResult> create(const QString& name, ConnConfPtr conn_conf, std::optional<QString> tree_path,
                                      bool can_write) override;
  OPResult update(const QString& conn_uuid, const QString& name, ConnConfPtr conn_conf,
                  std::optional<QString> tree_path, bool can_write) override;
  std::pair<std::shared_ptr<DefinedConnection>, OPResult> get_conn(const QString& conn_uuid) override;
  OPResult delete_conn(const QString& conn_uuid) override;

 private:
  // Throws for a data record whose settings cannot be read.
  std::shared_ptr<DefinedConnection> from_record(const K8sConnectionRecord& rec) const;

  std::shared_ptr<K8sConsoleClient> client_;
  NodeList nodes_;
};

}  // namespace tavrixcore
