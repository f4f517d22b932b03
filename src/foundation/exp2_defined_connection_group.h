#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "foundation/exp2_tree.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

// The saved connections of one region, kept per kind and given back in one fixed order.
class Exp2DefinedConnectionGroup {
 public:
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  explicit Exp2DefinedConnectionGroup(std::shared_ptr<tavrixcore::CloudRegion> region, bool show_in_a_branch = true);

  QString hash_key() const;
  // A new list on every call: local files, worker files, models, workflows, experiments, data connections.
  QList<DefinedConnectionPtr> conn_list() const;
  DefinedConnectionPtr default_conn() const;
  DefinedConnectionPtr find_conn(const QString& uuid) const;
  void update_connections(const QList<DefinedConnectionPtr>& conn_list, Exp2Tree exp2_tree_type);

  std::shared_ptr<tavrixcore::CloudRegion> region;
  bool show_in_a_branch = true;

 private:
  QHash<Exp2Tree, QList<DefinedConnectionPtr>> _conn_map;
};
