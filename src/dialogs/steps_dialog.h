#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "tavrixcore/steps/step.h"
#include "ui_form_step_list.h"
#include "widgets/tvx_dialog.h"

class QListWidgetItem;
class FlexEditDialog;

namespace tavrixcore {
class CloudNode;
class SamplingSettings;
}  // namespace tavrixcore

// Lists a worksheet's steps for review: the user marks steps for removal (never the data-loading step), views
// and edits the parameters of the loading, filter, formula, code, SQL and snippet steps, and on OK the edited copy
// is handed back. Everything works on a deep copy; the caller's steps are never changed.
// With detected data-preparation commands (dp_content not empty) it lists the steps the core makes of them
// instead, lets the user edit the commands and see the errors and warnings of the conversion.
class StepsDialog : public TVXDialog {
  Q_OBJECT

 public:
  using OnOk = std::function<void(StepsDialog& dialog)>;
  inline static const QString FAILED_MARK = QStringLiteral("FAILED: ");

  StepsDialog(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, OnOk on_ok = {},
              const QString& tab_name = {}, std::optional<int> tab_id = std::nullopt, const QString& dp_content = {},
              const QString& dp_error_and_warning = {});

  Ui_StepListForm ui;
  QList<tavrixcore::Step> updated_step_list;
  // 0-based positions marked for removal, ascending, each once; applied on OK.
  QList<int> removed_step_id_list;
  std::optional<int> parent_tab_id;
  QString dp_content;
  QString dp_errors;
  // Position of the current row; -1 for none.
  int selected_step_id = -1;
  bool change_made = false;
  bool load_step_changed = false;
  std::shared_ptr<tavrixcore::CloudNode> load_step_new_node;
  QString udf_codes;
  std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings;
  // The worksheet's columns now: an edited filter or formula is checked against them as the Filter and Formula
  // dialogs check theirs (only its syntax when it names a column that is not among them).
  QStringList column_names, dtype_names;

 private:
  friend struct StepsDialogTestAccess;

  void _update_new_steps();
  void _on_ok_clicked();
  void _enable_disable_edit_button();
  void _on_steps_list_current_item_changed(QListWidgetItem* current);
  // "# Update snippet parameters for <name>", an empty line, then one assignment per parameter.
  static QString _get_snippet_params_as_code(const tavrixcore::Step& step);
  // The parameters with every top-level single-name assignment of a literal to a known name applied.
  // Throws InvalidInputError for text Python cannot parse, and for a bytes, imaginary or ellipsis literal
  // given to a parameter (none of them can be stored).
  static QVariant _get_updated_snippet_params_dict(const QVariant& snippet_params_dict, const QString& new_statement);
  void _on_view_edit();
  void _change_load_step();
  // Runs the editor until the user cancels, keeps the text, or gives a text the step accepts. A refused text
  // is reported and shown again for correction.
  void _edit_text_step(const tavrixcore::Step& step);
  // Stores an edited text in the step; throws InvalidInputError when the step refuses it.
  void _store_edited_text(tavrixcore::Step& step, const QString& text) const;
  // Why the edited filter or formula of this step (one of updated_step_list) cannot be kept; none when it can.
  std::optional<QString> _expression_error(const tavrixcore::Step& step, bool formula, const QString& text) const;
  void _prepare_editor(FlexEditDialog& editor, const tavrixcore::Step& step, QString& initial_text);
  void _on_display_udf_code();
  // "N) " then "FAILED: " for a step whose last run failed, then the step's one line.
  static QString _get_step_text(const QList<tavrixcore::Step>& step_list, int step_id);
  // A failed step's row in red, its reason in the tooltip.
  static void _mark_failed(QListWidgetItem* item, const tavrixcore::Step& step);
  QIcon _get_icon(const tavrixcore::Step& step);
  void _display_steps();
  void _on_remove_step();
  void _on_remove_all_steps();
  static void _mark_removed(QListWidgetItem* item);
  void _on_edit_dp();
  void _update_steps_from_dp();
  void _on_show_dp_errors();

  OnOk _on_ok;
};
