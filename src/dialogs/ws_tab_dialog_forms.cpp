/*
 * Runs the worksheet's data, review and cloud worker dialogs and returns their results as plain
 * choice values. Most methods build a dialog on the stack, run it modally and copy the fields out
 * before it is destroyed, with an empty optional meaning that nothing was confirmed. The filter
 * and formula dialogs can be reopened with the earlier text and an error message. The step list
 * and the cloud worker dialog report through a callback instead of a return value.
 */
#include "dialogs/ws_tab_dialog_forms.h"

#include "dialogs/activity_log_dialog.h"
#include "dialogs/cloud_worker_config_dialog.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/formula_dialog.h"
#include "dialogs/group_by_dialog.h"
#include "dialogs/join_dialog.h"
#include "dialogs/quick_pivot_dialog.h"
#include "dialogs/save_dialog.h"
#include "dialogs/sort_dialog.h"
#include "dialogs/steps_dialog.h"
#include "dialogs/time_sample_dialog.h"
#include "dialogs/xl_prep_dialog.h"
#include "foundation/msg_box.h"
#include "foundation/service_slot.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace {

// Marks the review as accepted without asking the dialog, so it may be called only once the user
// has confirmed.
StepsReview steps_review_of(const StepsDialog& dialog) {
  StepsReview review;
  review.accepted = true;
  review.change_made = dialog.change_made;
  review.updated_step_list = dialog.updated_step_list;
  review.load_step_changed = dialog.load_step_changed;
  review.load_step_new_node = dialog.load_step_new_node;
  // If the dialog has no sampling settings, the review keeps its default.
  if (dialog.sampling_settings) review.sampling_settings = *dialog.sampling_settings;
  return review;
}

// The text is returned untrimmed, so an accepted but empty filter gives an empty string, which
// differs from the empty optional of a cancelled dialog.
std::optional<QString> accepted_filter_text(FilterDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.ui.filterTextEdit->toPlainText();
}

// Shared by the first opening and the retry. The prepare step runs on the built dialog before it
// is shown and may be empty.
std::optional<FormulaChoice> run_formula_dialog(QWidget* parent,
                                                const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                                const std::function<void(FormulaDialog&)>& prepare) {
  // Covers building, preparing and running the dialog as well as reading it. A standard exception
  // shows a box and then looks like a cancel to the caller.
  try {
    const auto ws = wsm ? wsm->ws() : nullptr;
    // With no manager or no worksheet the dialog is built with a null data frame.
    FormulaDialog dialog(parent, ws ? ws->df() : nullptr);
    if (prepare) prepare(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FormulaChoice{dialog.ui.newColumnNameLineEdit->text(), dialog.get_formula_text(), dialog.arr_used_udf};
  } catch (const std::exception& e) {
    MsgBox box(parent);
    box.error(QStringLiteral("The formula builder could not open: ") + QString::fromUtf8(e.what()), {}, {}, {}, false,
              true);
    return std::nullopt;
  }
}

}  // namespace

std::optional<JoinChoice> WSDataOpDialogForms::join(
    QWidget* parent, const QString& tab_name, const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
    const std::optional<QString>& selected_col_name) {
  JoinDialog dialog(parent, tab_name, wsm_list, selected_col_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return JoinChoice::from_form(dialog.ui);
}

std::optional<XLPrepChoice> WSDataOpDialogForms::xl_prep(QWidget* parent, const QString& tab_name, qint64 row_count,
                                                         bool has_webs_client) {
  XLPrepDialog dialog(parent, tab_name, row_count, has_webs_client);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The row count stays text, with just the outer spaces removed; turning it into a number is left
  // to the caller.
  return XLPrepChoice{dialog.operation, dialog.file_name, dialog.sampling_technique,
                      dialog.ui.numberofRowsLineEdit->text().trimmed()};
}

std::optional<SortChoice> WSDataOpDialogForms::sort(QWidget* parent, const QStringList& arr_all_column_names,
                                                    const QStringList& arr_selected_col_name) {
  SortDialog dialog(parent, arr_all_column_names, arr_selected_col_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The column list passed in merely seeds the dialog; the answer comes from the dialog's own
  // lists.
  return SortChoice{dialog.arr_selected_col_name, dialog.arr_asc};
}

std::optional<QString> WSDataOpDialogForms::filter(QWidget* parent, const UniqueValueProvider& unique_value_provider,
                                                   const QString& selected_column, const QVariant& cell_value,
                                                   const QStringList& column_list, const QStringList& col_type_list) {
  FilterDialog dialog(parent, unique_value_provider, selected_column, cell_value, column_list, col_type_list);
  return accepted_filter_text(dialog);
}

std::optional<QString> WSDataOpDialogForms::filter_again(QWidget* parent,
                                                         const UniqueValueProvider& unique_value_provider,
                                                         const QStringList& column_list,
                                                         const QStringList& col_type_list, const DialogRetry& retry) {
  // Column and cell value stay empty, since the starting content comes from the retry text
  // instead.
  FilterDialog dialog(parent, unique_value_provider, {}, {}, column_list, col_type_list);
  // Must come before accepted_filter_text, which runs the dialog and returns once it is closed.
  dialog.set_retry(retry.text, retry.message);
  return accepted_filter_text(dialog);
}

std::optional<GroupByChoice> WSDataOpDialogForms::group_by(QWidget* parent, const QStringList& arr_all_columns,
                                                           const QStringList& arr_numeric_columns) {
  GroupByDialog dialog(parent, arr_all_columns, arr_numeric_columns);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.get_dialog_output();
}

std::optional<QuickPivotTexts> WSDataOpDialogForms::quick_pivot(QWidget* parent, const QStringList& arr_all_columns,
                                                                const QStringList& arr_numeric_columns,
                                                                const QStringList& arr_selected_columns) {
  QuickPivotDialog dialog(parent, arr_all_columns, arr_numeric_columns, arr_selected_columns);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const auto& ui = dialog.ui;
  // The values are assigned by position and are all strings, so swapping two of them would compile
  // and quietly mix up the pivot. The five grouping texts go in from level 1 to level 5, whatever
  // each combo shows; none is filtered out.
  return QuickPivotTexts{
      ui.summaryColumnComboBox->currentText(),
      ui.columnLabelComboBox->currentText(),
      ui.summaryMethodComboBox->currentText(),
      {ui.groupByL1ComboBox->currentText(), ui.groupByL2ComboBox->currentText(), ui.groupByL3ComboBox->currentText(),
       ui.groupByL4ComboBox->currentText(), ui.groupByL5ComboBox->currentText()}};
}

std::optional<TimeSampleChoice> WSDataOpDialogForms::time_sample(QWidget* parent, const QStringList& date_col_list,
                                                                 const QStringList& numeric_col_list,
                                                                 const QStringList& selected_col_list,
                                                                 bool visualize_now_checked) {
  TimeSampleDialog dialog(parent, date_col_list, numeric_col_list, selected_col_list, visualize_now_checked);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Filled by position as well, so the order has to follow the fields of TimeSampleChoice.
  return TimeSampleChoice{dialog.date_column_name(), dialog.summary_column_name(), dialog.agg_method(),
                          dialog.frequency(), dialog.ui.visualize_now_check->isChecked()};
}

std::optional<FormulaChoice> WSDataOpDialogForms::formula(QWidget* parent,
                                                          const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) {
  // An empty prepare function: the dialog opens without a retry text or message.
  return run_formula_dialog(parent, wsm, {});
}

std::optional<FormulaChoice> WSDataOpDialogForms::formula_again(
    QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm, const QString& new_column_name,
    const DialogRetry& retry) {
  // Capturing by reference works because run_formula_dialog calls the lambda before it returns and
  // does not keep it.
  return run_formula_dialog(
      parent, wsm, [&](FormulaDialog& dialog) { dialog.set_retry(new_column_name, retry.text, retry.message); });
}

std::optional<SnippetChoice> WSDataOpDialogForms::snippet(QWidget* parent, Tab*) {
  report_not_installed(parent, QStringLiteral("snippet dialog"));
  // The caller gets the same result as from a cancelled dialog.
  return std::nullopt;
}

std::optional<SaveChoice> WSDataOpDialogForms::save(QWidget* parent, bool is_local_file, const QString& tab_name,
                                                    SaveMode save_mode, qint64 row_count,
                                                    const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) {
  SaveDialog dialog(parent, is_local_file, tab_name, save_mode, row_count, wsm);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The save mode is read back from the dialog, so it may differ from the one passed in.
  return SaveChoice{.output_conn_conf = dialog.output_conn_conf(),
                    .save_mode = dialog.save_mode,
                    .input_conn_conf = dialog.input_conn_conf(),
                    .include_data = dialog.include_data};
}

StepsReview WSReviewDialogForms::steps(QWidget* parent, const QList<tavrixcore::Step>& original_step_list,
                                       const QString& tab_name, const QString& dp_content,
                                       const QString& dp_error_and_warning) {
  // No confirm callback and no tab id are given, because the result is read after exec() returns.
  StepsDialog dialog(parent, original_step_list, {}, tab_name, std::nullopt, dp_content, dp_error_and_warning);
  StepsReview review;
  review.accepted = dialog.exec() == QDialog::Accepted;
  // A dialog that was not accepted yields a default review, so steps edited before a cancel do not
  // reach the caller.
  if (review.accepted) review = steps_review_of(dialog);
  return review;
}

void WSReviewDialogForms::step_list(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, int tab_id,
                                    const StepColumns& columns, const std::function<void(const StepsReview&)>& on_ok) {
  // The review is built when the dialog invokes the callback, so the result of exec() is not used.
  // on_ok must hold a function, since it is called without a test.
  StepsDialog dialog(
      parent, original_step_list, [on_ok](StepsDialog& d) { on_ok(steps_review_of(d)); }, {}, tab_id);
  // The column names and types are not constructor arguments, so they have to be set before exec()
  // shows the dialog.
  dialog.column_names = columns.names;
  dialog.dtype_names = columns.dtype_names;
  dialog.exec();
}

bool WSReviewDialogForms::activity_log(QWidget* parent, const QString& activity_text) {
  ActivityLogDialog dialog(parent, activity_text);
  // Closing with OK is not enough: true also needs save_clicked.
  return dialog.exec() == QDialog::Accepted && dialog.save_clicked;
}

void WSWorkerConfigForm::cloud_worker_config(QWidget* parent, int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                                             std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings,
                                             CloudWorkerConfigTask task, std::shared_ptr<tavrixcore::CloudNode> node,
                                             std::optional<int> worker_id,
                                             const std::function<void(const CloudWorkerConfigChoice&)>& on_ok) {
  // Reads the dialog at the moment it reports, and copies on_ok so the callback does not depend on
  // the caller's reference. An empty on_ok is tolerated and the choice is dropped.
  const auto answer = [on_ok](CloudWorkerConfigDialog* dialog) {
    CloudWorkerConfigChoice choice{.reload_requested = dialog->reload_requested,
                                   .replicate_requested = dialog->replicate_requested,
                                   .selected_node = dialog->get_selected_node(),
                                   .conn_conf = dialog->conn_conf,
                                   .task = dialog->task};
    // Without selected settings the choice keeps its default sampling.
    if (auto settings = dialog->get_selected_sampling_settings()) choice.sampling_settings = *settings;
    if (on_ok) on_ok(choice);
  };
  // The connection, settings and node are moved into the dialog, so these parameters must not be
  // used below; read them from the dialog instead.
  CloudWorkerConfigDialog dialog(parent, answer, parent_tab_id, std::move(conn_conf), std::move(sampling_settings),
                                 task, std::move(node), worker_id);
  // "Start New": once the new worker is ready the choice is handed back as if it had been picked here.
  dialog.continue_with_new_worker = [&dialog, on_ok]() -> std::function<void(const CloudWorkerConfigDialog::NodePtr&)> {
    // Takes a snapshot while the dialog still exists. The reload and replicate flags are not
    // copied and keep their defaults.
    CloudWorkerConfigChoice choice{.conn_conf = dialog.conn_conf, .task = dialog.task};
    if (auto settings = dialog.get_selected_sampling_settings()) choice.sampling_settings = *settings;
    // Captures the snapshot and on_ok by value and not the dialog, so it can still run after the
    // dialog on the stack has been destroyed.
    return [choice, on_ok](const CloudWorkerConfigDialog::NodePtr& new_node) {
      // A missing node means there is no new worker to hand back, so on_ok is not called.
      if (!new_node || !on_ok) return;
      // The captured choice is const inside the lambda, so the node is put into a copy; a second
      // call would start again from the same snapshot.
      CloudWorkerConfigChoice chosen = choice;
      chosen.selected_node = new_node;
      on_ok(chosen);
    };
  };
  // Blocks until the dialog closes, which keeps the reference captured by continue_with_new_worker
  // valid while the dialog is open.
  dialog.exec();
}
