// Columns and types: delete, rename, type conversion, split, value change, missing values and formulas.
#include <QInputDialog>
#include <QLineEdit>

#include "foundation/msg_box.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// Each command here turns the column selection or the clicked cell, plus the answers from modal
// dialogs, into steps or a formula run, and none of them edits the data frame directly. All start
// with the readiness check and stop quietly when nothing usable was chosen. Rename and type
// conversion ask once per column, so a cancel there skips just that column; in the other commands
// a cancel ends the whole command. Polynomial interpolation is the one path that needs a cloud
// worker before its step can run.
void WSTab::on_delete_column() {
  if (!ws_ready_check()) return;
  const QStringList cols = get_selected_columns();
  if (cols.isEmpty()) return;
  run_step(ws_steps::delete_columns_step(cols));
}

namespace {

// The old and new names, in selection order, of the columns given an acceptable new name.
std::pair<QStringList, QStringList> old_and_new_rename_col_names(WSTab& tab, const QList<ColViewStat>* list) {
  // The two lists run in parallel: entry i of one belongs to entry i of the other, so both must
  // grow together. With a, b and c selected and b cancelled, they hold a, c and the two new names.
  QStringList old_col_name_list, new_col_name_list;
  for (const QString& current : tab.get_selected_columns()) {
    // A refused name is said and asked again, the typed name kept for correction; Cancel skips the column.
    QString typed = current;
    while (true) {
      bool ok = false;
      const QString new_name = QInputDialog::getText(tab.mainwnd(), QStringLiteral("Rename Column"),
                                                     QStringLiteral("New Column Name:"), QLineEdit::Normal, typed, &ok);
      // An unchanged name counts as a skip. This has to be tested before the search for
      // duplicates, where the column would otherwise clash with its own entry.
      if (!ok || new_name == current) break;
      bool exists = false;
      // The comparison ignores case, so "total" is refused when "Total" exists. Without a list no
      // name counts as taken.
      if (list)
        for (const ColViewStat& c : *list)
          if (c.col_name.toLower() == new_name.toLower()) exists = true;
      // A blank name is reported before a duplicate one. The trim serves this test only; an
      // accepted name is stored as typed.
      const QString refusal =
          new_name.trimmed().isEmpty()
              ? QStringLiteral("Please enter a name for the column.")
              : (exists ? QStringLiteral("Column name ") + new_name + QStringLiteral(" already exists.") : QString());
      if (refusal.isEmpty()) {
        old_col_name_list << current;
        new_col_name_list << new_name;
        break;
      }
      tab.alert_box->error(refusal, {}, {}, std::nullopt, false, true);
      typed = new_name;
    }
  }
  // The view states and the statistics cache follow the new names once the step has succeeded.
  return {old_col_name_list, new_col_name_list};
}

}  // namespace

void WSTab::on_rename_column() {
  if (!ws_ready_check()) return;
  if (get_selected_columns().isEmpty()) return;
  const auto [old_col_name_list, new_col_name_list] = old_and_new_rename_col_names(*this, _col_view_stat_list());
  // Both lists are empty when every column was skipped, and then no step runs.
  if (old_col_name_list.isEmpty()) return;
  // Several renames travel in one step instead of one step per column.
  if (old_col_name_list.size() == 1)
    run_step(ws_steps::rename_column_step(old_col_name_list.first(), new_col_name_list.first()));
  else
    run_step(ws_steps::rename_columns_step(old_col_name_list, new_col_name_list));
}

void WSTab::on_convert_column_type() {
  if (!ws_ready_check()) return;
  const QStringList items = ws_steps::convert_type_items(QDateTime::currentDateTime());
  const QStringList selected = get_selected_columns(false);
  if (selected.isEmpty()) {
    alert_box->error(QStringLiteral("Please select column(s) to change data type."), {}, {}, std::nullopt, false, true);
    return;
  }
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  // Steps are collected first and handed over together after the last dialog, so no conversion
  // starts while questions are still open.
  QList<Step> step_list;
  for (const QString& column : selected) {
    const int c = df->columns().indexOf(column);
    // The preselected entry is an index into the items list and follows the column's present type.
    // A column the frame does not have starts at entry 0.
    const int current = c < 0 ? 0 : ws_steps::convert_type_preselect(tavrixcore::value_type_of(*df, c));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(mainwnd(), QStringLiteral("Convert Data Type"),
                                                 QStringLiteral("[") + column + QStringLiteral("] new data type:"),
                                                 items, current, false, &ok);
    // Cancel leaves this column's type alone and moves on to the next one.
    if (!ok) continue;
    step_list << ws_steps::change_column_type_step(column, ws_steps::convert_type_value(chosen));
  }
  if (step_list.isEmpty()) return;
  _run_step_list(step_list);
}

void WSTab::on_split_column() {
  if (!ws_ready_check()) return;
  const QStringList selected_col_list = get_selected_columns(false);
  if (selected_col_list.isEmpty()) {
    alert_box->error(QStringLiteral("Please select a column to split."), {}, {}, std::nullopt, false, true);
    return;
  }
  // The split step takes a single column name, so a larger selection is refused instead of
  // silently using its first entry.
  if (selected_col_list.size() > 1) {
    alert_box->error(QStringLiteral("Please select only one column to split."), {}, {}, std::nullopt, false, true);
    return;
  }
  const QString column_name = selected_col_list.first();
  bool ok = false;
  const QString split_using = QInputDialog::getText(
      mainwnd(), QStringLiteral("Split ") + column_name,
      QStringLiteral("Please enter a delimiter character, \nor text to use while splitting the column:"),
      QLineEdit::Normal, QStringLiteral(","), &ok);
  if (!ok) return;
  run_step(ws_steps::split_column_step(column_name, split_using));
}

void WSTab::on_change_value() {
  if (!ws_ready_check()) return;
  const auto [column_name, cell_value] = selected_cell_info();
  if (!column_name) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  // The index is -1 both without a frame and when the column is not in it, so the one test below
  // covers the two cases and also guards the later use of the frame.
  const int c = df ? df->columns().indexOf(*column_name) : -1;
  if (c < 0) return;
  // A null or invalid cell is offered as an empty text field; the cell value itself is kept
  // unchanged for the step.
  const QString current = cell_value.isValid() && !cell_value.isNull() ? value_text(cell_value) : QString();
  // The clicked position is cleared once the column and value have been taken, and before the
  // dialog opens, so it is gone after a cancelled or refused change as well.
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  bool ok = false;
  const QString typed = QInputDialog::getText(
      mainwnd(), QStringLiteral("Change value for ") + *column_name,
      QStringLiteral("ALL rows with the current value for this column \nwill be replaced with the new one. \n\nPlease "
                     "enter new value:"),
      QLineEdit::Normal, current, &ok);
  if (!ok) return;
  // The column's type decides both whether the typed text is acceptable and how it is turned into
  // the new value.
  const tavrixcore::ValueType type = tavrixcore::value_type_of(*df, c);
  if (const auto refusal = ws_steps::change_value_refusal(*column_name, typed, type)) {
    alert_box->error(*refusal, {}, {}, std::nullopt, false, true);
    return;
  }
  // The step gets the original cell value to match on, not the text shown in the dialog. Changing
  // a cell from 5 to 7 passes the cell's own 5 as the old value and the converted 7 as the new
  // one.
  run_step(ws_steps::update_values_step(*column_name, cell_value, ws_steps::change_value_new_value(typed, type)));
}

void WSTab::on_handle_missing() {
  if (!ws_ready_check()) return;
  const QStringList column_list = get_selected_columns(false);
  // This default is what the path without a selection uses: there, deleting rows is the only
  // technique offered, and the column list goes to the step empty.
  QString technique = QStringLiteral("delete");
  std::optional<QString> custom_value;
  const QString title = QStringLiteral("Handle missing values");
  if (column_list.isEmpty()) {
    if (alert_box->question(QStringLiteral("No column selected. \n\nWould you like to handle missing values for all "
                                           "columns?"),
                            {}, QStringLiteral("Handle missing for all columns?"), {}, alert_box->Yes | alert_box->No,
                            alert_box->Yes) != alert_box->Yes)
      return;
    // A second confirmation is asked because the deletion would cover all columns. Declining it
    // changes nothing and points the user to selecting columns.
    if (alert_box->question(QStringLiteral("Would you like to delete all rows that has missing values?"), {},
                            QStringLiteral("Delete missing?"), {}, alert_box->Yes | alert_box->No,
                            alert_box->Yes) != alert_box->Yes) {
      alert_box->information(QStringLiteral("Since no technique is selected missing values will not be handled.\n"
                                            "Please select individual columns and try again"),
                             {}, QStringLiteral("No method selected"));
      return;
    }
  } else {
    static const QStringList techniques{
        QStringLiteral("Delete rows with missing values"),
        QStringLiteral("Replace missing values with column average"),
        QStringLiteral("Replace missing values with column minimum"),
        QStringLiteral("Replace missing values with column maximum"),
        QStringLiteral("Replace missing values with a custom value"),
        QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")};
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(mainwnd(), title, QStringLiteral("Please select technique:"), techniques, 0, false, &ok);
    if (!ok) return;
    // The label text itself is the input here, so a reworded label must still be recognised by
    // this mapping. The result is compared with "custom" and "polynomial" below.
    technique = ws_steps::missing_technique(chosen);
    if (technique == QLatin1String("custom")) {
      const QString value = QInputDialog::getText(
          mainwnd(), title, QStringLiteral("Please enter a custom value to replace missing values with:"),
          QLineEdit::Normal, QStringLiteral("0"), &ok);
      if (!ok) return;
      // The value stays text at this point. For every other technique it remains unset, which
      // keeps "no value" distinct from an empty one.
      custom_value = value;
    }
  }
  Step step = ws_steps::handle_missing_step(technique, column_list, custom_value);
  // Interpolation is marked to run on the node, so an active worker is checked first and then
  // whether this worksheet already has one.
  if (technique == QLatin1String("polynomial")) {
    if (!CloudWorkerServices::get().verify_wn_is_active()) return;
    if (!core->node()) {
      if (ask_for_uploading_file_to_cloud_node()) {
        // The step is copied and captured by value, since this method has returned by the time a
        // later callback may use it.
        Step on_node = step;
        on_node.run_on_node = true;
        // The same interpolation, once the worksheet is on its worker.
        start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD,
                                       [on_node](WSTab& t) { t.run_step(on_node); });
      }
      // This return applies whether or not the upload was accepted: the step is either left to the
      // callback or dropped, and must not also run from here.
      return;
    }
    step.run_on_node = true;
  }
  run_step(step);
}

void WSTab::on_formula() {
  if (!ws_ready_check()) return;
  const auto choice = WSDataOpDialogs::get().formula(mainwnd(), wsm());
  if (!choice) return;
  // The chosen name, formula and code list go on to the formula runner, so no step is built here.
  _run_formula(choice->new_column_name, choice->formula_text, choice->used_udf_code_list);
}
