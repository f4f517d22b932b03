/*
 * Gives connection dialogs their shared parts: filling and reading a region combo box, showing the
 * stored write permission, checking the tree path, and an exec() that a hook can replace. Each
 * region travels as item data of its combo entry, so selecting and reading back work on region
 * objects rather than on names.
 */
#include "explorer/exp2_conn_dialog_base.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"

// edit_mode reads the member because the parameter is already moved from; conn_to_edit must
// therefore be initialised first.
Exp2ConnDialogBase::Exp2ConnDialogBase(QWidget* parent, ConnPtr conn_to_edit_in, RegionPtr initial_region_in)
    : TVXDialog(parent),
      cloud_node_mgr(CloudAppManagerFactory::get_singleton()),
      conn_to_edit(std::move(conn_to_edit_in)),
      edit_mode(conn_to_edit != nullptr),
      initial_region(std::move(initial_region_in)) {
  setModal(true);
}

QList<Exp2ConnDialogBase::RegionPtr> Exp2ConnDialogBase::region_list() const {
  return cloud_node_mgr->get_region_list();
}

Exp2ConnDialogBase::ExecHook& Exp2ConnDialogBase::_exec_hook() {
  static ExecHook hook;
  return hook;
}

void Exp2ConnDialogBase::set_exec_hook(ExecHook hook) { _exec_hook() = std::move(hook); }

int Exp2ConnDialogBase::exec() {
  if (const ExecHook& hook = _exec_hook()) return hook(*this);
  return TVXDialog::exec();
}

void Exp2ConnDialogBase::_load_regions(QComboBox* region_combo) {
  try {
    {
      // Clearing and refilling would otherwise emit index changes for half-built lists. The inner
      // block ends the silence as soon as the combo is filled.
      const QSignalBlocker blocker(region_combo);
      region_combo->clear();
      // This entry has no region data, so _current_region() returns null while it is selected.
      region_combo->addItem(PLEASE_SELECT);
      for (const RegionPtr& region : region_list())
        region_combo->addItem(icons().get_icon_by_region(region).value_or(QIcon()), region->long_name,
                              QVariant::fromValue(region));
      // Index 0 is the placeholder, so this preselects the first region.
      region_combo->setCurrentIndex(1);
    }
    logger().debug(QStringLiteral("Loading regions finished"));
  } catch (...) {
    logger().error(QStringLiteral("Could not load regions"), true);
    alert_box.error(REGIONS_ERROR, {}, {}, {}, true);
  }
}

void Exp2ConnDialogBase::_set_selected_region(QComboBox* region_combo, const RegionPtr& region_to_set) {
  if (!region_to_set) return;
  for (int i = 0; i < region_combo->count(); ++i) {
    const auto region = region_combo->itemData(i).value<RegionPtr>();
    // Regions match by hash_key(), so a different object for the same region is still found. The
    // placeholder is skipped through its null region, and without a match the selection stays
    // unchanged.
    if (region && region->hash_key() == region_to_set->hash_key()) {
      region_combo->setCurrentIndex(i);
      return;
    }
  }
}

Exp2ConnDialogBase::RegionPtr Exp2ConnDialogBase::_current_region(const QComboBox* region_combo) {
  return region_combo->currentData().value<RegionPtr>();
}

void Exp2ConnDialogBase::_show_stored_write_permission() {
  // The box is the inverse of can_write. A new connection has no stored permission, so the box
  // keeps its state.
  if (edit_mode) readonly_check()->setChecked(!conn_to_edit->can_write);
}

QString Exp2ConnDialogBase::_tree_path_error() const {
  return tavrixcore::DefinedConnection::tree_path_error(get_tree_path());
}
