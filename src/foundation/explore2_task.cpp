/*
 * Answers whether a region or a saved connection fits the explorer request. The checks only read
 * the task, and an unset filter generally means no restriction.
 */
#include "foundation/explore2_task.h"

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"

// Without a region filter this is false while region_allowed is true, so the two cannot be
// swapped.
bool Explore2Task::contains_region(const tavrixcore::CloudRegion& region) const {
  if (!has_region()) return false;
  const QString key = region.hash_key();
  for (const auto& entry : *regions) {
    // Null entries are skipped; a different object with the same key counts as a match.
    if (entry && entry->hash_key() == key) return true;
  }
  return false;
}

bool Explore2Task::region_allowed(const tavrixcore::CloudRegion& region) const {
  if (!has_region()) return true;
  return contains_region(region);
}

// An unset list allows every kind, but a list that is set and empty allows none.
bool Explore2Task::_conn_type_allowed(tavrixcore::TVXConn conn_type) const {
  if (!allowed_conn_types) return true;
  return allowed_conn_types->contains(conn_type);
}

bool Explore2Task::conn_allowed(const tavrixcore::DefinedConnection& conn) const {
  // A data connection is judged by its kind alone, a service connection by the service flags alone.
  if (conn.conn_conf) return _conn_type_allowed(conn.conn_conf->conn_type);
  // Kind and flag must both hold; a connection that passes none of the three tests is refused.
  if (conn.is_model_connection() && models_allowed) return true;
  if (conn.is_workflow_connection() && workflows_allowed) return true;
  if (conn.is_experiment_connection() && experiments_allowed) return true;
  return false;
}
