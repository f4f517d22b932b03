#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/step_value_types.h"
#include "widgets/tvx_dialog.h"

class CloudAppManager;
namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

// Base of the modal dialogs that define a new stored connection or edit one. The caller reads the answers through
// the four getters once the dialog was accepted; they read the widgets, so they still work after it closed.
class Exp2ConnDialogBase : public TVXDialog {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using ConnPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  inline static const QString REGIONS_ERROR = QStringLiteral(
      "An error occurred while loading cloud regions configuration. \n\nPlease open settings and configure again. If "
      "the problem persists, please close the app, delete .tavrix > core.conf file in your home directory and "
      "restart the app.");
  inline static const QString NAME_MISSING = QStringLiteral("You must enter connection name");
  inline static const QString PLEASE_SELECT = QStringLiteral("Please select");

  Exp2ConnDialogBase(QWidget* parent, ConnPtr conn_to_edit = nullptr, RegionPtr initial_region = nullptr);

  virtual tavrixcore::ConnConfPtr get_conn_conf() = 0;
  virtual RegionPtr get_selected_region() const = 0;
  virtual QString get_conn_name() const = 0;
  // None when the navigation path field is empty.
  virtual std::optional<QString> get_tree_path() const = 0;
  // The form's "Read-only connection" box.
  virtual QCheckBox* readonly_check() const = 0;
  bool is_read_only_checked() const { return readonly_check()->isChecked(); }

  // Every region of the Cloud Worker manager, asked anew on each read; throws when its list is busy.
  QList<RegionPtr> region_list() const;

  // Runs in place of the modal loop when set (tests fill the widgets and answer); empty restores the dialog.
  using ExecHook = std::function<int(Exp2ConnDialogBase& dialog)>;
  static void set_exec_hook(ExecHook hook);
  int exec() override;

  CloudAppManager* cloud_node_mgr = nullptr;
  const ConnPtr conn_to_edit;
  const bool edit_mode;
  const RegionPtr initial_region;

 protected:
  // "Please select" (no data), then one entry per region of region_list, the first region current; the combo's
  // change notifications stay off meanwhile. A failure is logged and shown; the combo keeps what it got.
  void _load_regions(QComboBox* region_combo);
  // Makes current the first entry holding a region of region_to_set's identity; no match changes nothing.
  static void _set_selected_region(QComboBox* region_combo, const RegionPtr& region_to_set);
  // The region of the current entry; none for "Please select" or no entry.
  static RegionPtr _current_region(const QComboBox* region_combo);
  static std::optional<QString> _text_or_none(const QLineEdit* edit) {
    if (edit->text().isEmpty()) return std::nullopt;
    return edit->text();
  }
  // Edit mode: the read-only box starts as the stored connection's write permission.
  void _show_stored_write_permission();
  // The error of a navigation path that cannot be stored (shown as a user error), or empty.
  QString _tree_path_error() const;

 private:
  static ExecHook& _exec_hook();
};
