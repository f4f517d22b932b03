#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "foundation/explore2_mode.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
enum class TVXConn : int;
}  // namespace tavrixcore

// A request to the explorer: what it may list, what may be chosen and what its OK button says. Built once by
// the requester with designated initialisers (Explore2Task{.mode = Explore2Mode::SAVE, ...}) and only read.
struct Explore2Task {
  Explore2Mode mode = Explore2Mode::LOAD;
  QString ok_button_text = QStringLiteral("Load");
  // None or empty: every region.
  std::optional<QList<std::shared_ptr<tavrixcore::CloudRegion>>> regions;
  // None: every kind of data connection; empty: none at all.
  std::optional<QList<tavrixcore::TVXConn>> allowed_conn_types;
  // None or empty: every worker.
  std::optional<QStringList> allowed_node_instance_ids;
  std::optional<QString> default_file_name;
  bool models_allowed = false;
  bool select_model_versions_allowed = false;
  bool only_with_model_write_access = false;
  bool workflows_allowed = false;
  bool experiments_allowed = false;

  bool load() const { return mode == Explore2Mode::LOAD; }
  bool can_write() const { return mode == Explore2Mode::SAVE; }
  bool select_path() const { return mode == Explore2Mode::SELECT_PATH; }
  bool select_model_path() const { return mode == Explore2Mode::SELECT_MODEL_PATH; }
  bool select_model() const { return mode == Explore2Mode::SELECT_MODEL; }
  bool initial_connections_visibility() const { return can_write() || select_path(); }
  bool has_region() const { return regions.has_value() && !regions->isEmpty(); }

  // Regions are compared by hash_key only.
  bool contains_region(const tavrixcore::CloudRegion& region) const;
  bool region_allowed(const tavrixcore::CloudRegion& region) const;
  bool conn_allowed(const tavrixcore::DefinedConnection& conn) const;

 private:
  bool _conn_type_allowed(tavrixcore::TVXConn conn_type) const;
};
