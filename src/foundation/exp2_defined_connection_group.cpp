/*
 * Keeps one list of connections for each kind and joins the lists in a fixed order whenever they
 * are read. The default connection and the search by uuid both work on that joined list, so the
 * order also decides which connection wins.
 */
#include "foundation/exp2_defined_connection_group.h"

#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"

Exp2DefinedConnectionGroup::Exp2DefinedConnectionGroup(std::shared_ptr<tavrixcore::CloudRegion> region,
                                                       bool show_in_a_branch)
    : region(std::move(region)), show_in_a_branch(show_in_a_branch) {}

// Without a region the key is an empty string.
QString Exp2DefinedConnectionGroup::hash_key() const { return region ? region->hash_key() : QString(); }

QList<Exp2DefinedConnectionGroup::DefinedConnectionPtr> Exp2DefinedConnectionGroup::conn_list() const {
  // QHash has no defined iteration order, so this array sets it. A kind that is not listed here
  // can be stored but is not returned by conn_list, default_conn or find_conn.
  static const Exp2Tree order[] = {Exp2Tree::LOCAL_FILE, Exp2Tree::WN_FILE,    Exp2Tree::MODEL,
                                   Exp2Tree::WORKFLOW,   Exp2Tree::EXPERIMENT, Exp2Tree::DATA_CONNECTION};
  QList<DefinedConnectionPtr> result;
  for (Exp2Tree kind : order) {
    const auto it = _conn_map.constFind(kind);
    if (it != _conn_map.cend()) result += it.value();
  }
  return result;
}

// With no local files and two models stored, this gives the first model; with nothing stored,
// null.
Exp2DefinedConnectionGroup::DefinedConnectionPtr Exp2DefinedConnectionGroup::default_conn() const {
  const QList<DefinedConnectionPtr> all = conn_list();
  return all.isEmpty() ? nullptr : all.first();
}

// Null entries are skipped, and the first match in list order is returned.
Exp2DefinedConnectionGroup::DefinedConnectionPtr Exp2DefinedConnectionGroup::find_conn(const QString& uuid) const {
  for (const DefinedConnectionPtr& conn : conn_list()) {
    if (conn && conn->uuid == uuid) return conn;
  }
  return nullptr;
}

// Replaces the whole list of that kind and leaves the others alone; an empty list clears the kind.
void Exp2DefinedConnectionGroup::update_connections(const QList<DefinedConnectionPtr>& conn_list,
                                                    Exp2Tree exp2_tree_type) {
  _conn_map.insert(exp2_tree_type, conn_list);
}
