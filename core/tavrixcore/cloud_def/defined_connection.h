#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// A named connection stored in a region: a data source (conn_conf) or a service page (url).
class DefinedConnection {
 public:
  DefinedConnection();
  virtual ~DefinedConnection();

  QString uuid;
  QString name;
  QString key;  // "/"-separated tree path + leaf ("folder/sub/name")
  std::optional<QString> tree_path;
  std::shared_ptr<CloudRegion> region;
  ConnConfPtr conn_conf;  // null for service connections
  QString url;            // service page address (workflow, experiment)
  bool editable = true;
  bool can_write = true;
  bool ready = true;
  bool is_worker_node = false;
  std::optional<QString> node_instance_id;

  // The name, or the configuration's description when the name is empty.
  QString friendly_desc() const;
  virtual bool is_model_connection() const { return false; }
  virtual bool is_workflow_connection() const { return false; }
  virtual bool is_experiment_connection() const { return false; }
  virtual bool is_local_files() const { return false; }

  // key from tree_path and name.
  static QString make_key(const std::optional<QString>& tree_path, const QString& name);
  // Why a navigation path cannot be stored, or empty: folders are separated by single "/", the path neither
  // starts nor ends with "/", and no folder is blank, "." or "..". None and empty text are no path.
  static QString tree_path_error(const std::optional<QString>& tree_path);
};

}  // namespace tavrixcore
