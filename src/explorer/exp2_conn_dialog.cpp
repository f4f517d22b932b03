/*
 * Implements connection dialogs whose exec() shows a notice and returns Rejected unless a hook is
 * installed; a hook can fill answers, which the getters then read.
 */
#include "explorer/exp2_conn_dialog.h"

// edit_mode tests the member, not the parameter, which has been moved from by then. This relies on
// conn_to_edit being declared before edit_mode.
Exp2ConnDialogBase::Exp2ConnDialogBase(QWidget* parent, ConnPtr conn_to_edit_in, RegionPtr initial_region_in)
    : TVXDialog(parent),
      conn_to_edit(std::move(conn_to_edit_in)),
      edit_mode(conn_to_edit != nullptr),
      initial_region(std::move(initial_region_in)) {
  setModal(true);
}

Exp2ConnDialogBase::ExecHook& Exp2ConnDialogBase::_exec_hook() {
  // One hook serves every dialog built on this base, so it stays in force until it is replaced or
  // emptied.
  static ExecHook hook;
  return hook;
}

void Exp2ConnDialogBase::set_exec_hook(ExecHook hook) { _exec_hook() = std::move(hook); }

int Exp2ConnDialogBase::exec() {
  if (const ExecHook& hook = _exec_hook()) return hook(*this);
  MsgBox(parentWidget()).information(NOT_AVAILABLE);
  return QDialog::Rejected;
}

std::optional<QString> Exp2ConnDialogBase::get_tree_path() const {
  if (!answers.tree_path || answers.tree_path->isEmpty()) return std::nullopt;
  return answers.tree_path;
}

Exp2S3ConnDialog::Exp2S3ConnDialog(QWidget* parent, ConnPtr conn_to_edit, RegionPtr initial_region)
    : Exp2ConnDialogBase(parent, std::move(conn_to_edit), std::move(initial_region)) {}

Exp2RelationalConnDialog::Exp2RelationalConnDialog(QWidget* parent, tavrixcore::TVXConn conn_type_in,
                                                   ConnPtr conn_to_edit, RegionPtr initial_region)
    : Exp2ConnDialogBase(parent, std::move(conn_to_edit), std::move(initial_region)), conn_type(conn_type_in) {}
