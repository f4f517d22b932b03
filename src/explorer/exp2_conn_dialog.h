#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

// Base of the dialogs that define or edit a stored connection. This build has no connection forms: exec()
// tells the user so and answers as cancelled, so nothing is ever stored through it.
class Exp2ConnDialogBase : public TVXDialog {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using ConnPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  inline static const QString NOT_AVAILABLE = QStringLiteral("Connection dialogs are not available in this build yet");

  // What the form holds once the user pressed OK; empty in this build.
  struct Answers {
    RegionPtr region;
    QString conn_name;
    tavrixcore::ConnConfPtr conn_conf;
    std::optional<QString> tree_path;
    bool read_only = false;
  };

  explicit Exp2ConnDialogBase(QWidget* parent, ConnPtr conn_to_edit = nullptr, RegionPtr initial_region = nullptr);

  // Rejected after the notice (or what the exec hook answers).
  int exec() override;

  RegionPtr get_selected_region() const { return answers.region; }
  QString get_conn_name() const { return answers.conn_name; }
  tavrixcore::ConnConfPtr get_conn_conf() const { return answers.conn_conf; }
  // None when the tree-path field is empty.
  std::optional<QString> get_tree_path() const;
  // The "Read-only connection" box at OK.
  bool is_read_only_checked() const { return answers.read_only; }

  // Runs in place of the notice; tests fill answers and return Accepted. An empty hook restores the notice.
  using ExecHook = std::function<int(Exp2ConnDialogBase& dialog)>;
  static void set_exec_hook(ExecHook hook);

  ConnPtr conn_to_edit;
  bool edit_mode = false;
  RegionPtr initial_region;
  Answers answers;

 private:
  static ExecHook& _exec_hook();
};

// Defines or edits a connection to S3-compatible object storage.
class Exp2S3ConnDialog : public Exp2ConnDialogBase {
  Q_OBJECT

 public:
  explicit Exp2S3ConnDialog(QWidget* parent, ConnPtr conn_to_edit = nullptr, RegionPtr initial_region = nullptr);
};

// Defines or edits a connection of one relational kind.
class Exp2RelationalConnDialog : public Exp2ConnDialogBase {
  Q_OBJECT

 public:
  Exp2RelationalConnDialog(QWidget* parent, tavrixcore::TVXConn conn_type, ConnPtr conn_to_edit = nullptr,
                           RegionPtr initial_region = nullptr);

  tavrixcore::TVXConn conn_type;
};
