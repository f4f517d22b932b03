#pragma once

#include <QJsonArray>
#include <functional>

#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"

namespace tavrixcore {

// Data connections of the local machine, local containers and AWS regions, stored in
// CONFIG_HOME/connections/<region hash key>.json ("local.json" for this machine) with every secret protected.
// The local region lists this machine's files first; worker regions list one file connection per active worker.
// A store that cannot be read is never overwritten: listing throws and changes are refused, naming the file.
class LocalStoreConnectionProvider : public DefinedConnectionProvider {
 public:
  explicit LocalStoreConnectionProvider(std::shared_ptr<CloudRegion> region);

  QList<std::shared_ptr<DefinedConnection>> get_conn_list(DefinedConnectionType type) override;
  std::pair<QString, OPResult> create(const QString& name, ConnConfPtr conn_conf, std::optional<QString> tree_path,
                                      bool can_write) override;
  OPResult update(const QString& conn_uuid, const QString& name, ConnConfPtr conn_conf,
                  std::optional<QString> tree_path, bool can_write) override;
  std::pair<std::shared_ptr<DefinedConnection>, OPResult> get_conn(const QString& conn_uuid) override;
  OPResult delete_conn(const QString& conn_uuid) override;

  QString store_path() const;

  // Where the region's workers come from (the cloud manager's node list, set by it); without one no worker is
  // known and WN_FILE lists nothing.
  using NodeListSource = std::function<QList<std::shared_ptr<CloudNode>>(const std::shared_ptr<CloudRegion>&)>;
  static void set_node_list_source(NodeListSource source);

 private:
  // Reads, lets change() edit the entries, then writes them atomically, under a file lock.
  OPResult edit_store(const std::function<OPResult(QJsonArray&)>& change);
  std::pair<QJsonArray, OPResult> read_store() const;
  std::shared_ptr<DefinedConnection> from_entry(const QJsonObject& entry) const;
};

}  // namespace tavrixcore
