// Worksheet commands: delete, sort, filter, value change, rename, type conversion, split, group by,
// encodings, quick summaries, time sampling and formulas.
#include <QInputDialog>
#include <QLineEdit>

#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/quick_pivot_thread.h"
#include "worksheet/quick_stat_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// Shows the shape that the commands below build on: check that the worksheet is ready, collect the
// input, let WSTabCore describe the work as a step, and hand that step to _run_step. The data
// frame is not touched here. An empty selection ends the command silently, with no step added.
void WSTab::on_delete_column() {
  if (!_ws_ready_check()) return;
  const QStringList cols = get_selected_columns();
  if (cols.isEmpty()) return;
  _run_step(WSTabCore::delete_columns_step(cols));
}

// Quick sort uses the selected columns and one direction for them; otherwise the dialog supplies
// both lists. The two lists are parallel, so the flag at index i belongs to the column at index i,
// and both must keep the same length and order up to sort_step.
void WSTab::on_sort_column(bool quick_sort, bool quick_sort_is_ascending) {
  if (!_ws_ready_check()) return;
  const QStringList selected = get_selected_columns(false);
  // The limit is checked before the dialog opens, and only on the selection. Exactly
  // MAX_SORT_COLUMNS columns still pass.
  if (selected.size() > WSTabCore::MAX_SORT_COLUMNS) {
    alert_box->error(WSTabCore::TOO_MANY_SORT_COLUMNS_MSG, {}, {}, std::nullopt, false, true);
    return;
  }
  const auto ws = wsm()->ws();
  if (!ws) return;
  QStringList column_list;
  QList<bool> ascending_list;
  if (quick_sort) {
    column_list = selected;
    // Repeats the direction once per column: three selected columns sorted downwards give false,
    // false, false.
    for (qsizetype i = 0; i < selected.size(); ++i) ascending_list << quick_sort_is_ascending;
  } else {
    const QStringList all_names = ws->df() ? ws->df()->columns() : QStringList();
    const auto choice = WSDataOpDialogs::get().sort(mainwnd(), all_names, selected);
    if (!choice) return;
    column_list = choice->column_list;
    ascending_list = choice->ascending_list;
  }
  // The earlier sorts leave through the pipeline: the new list runs again from the loaded data.
  const Step step = WSTabCore::sort_step(column_list, ascending_list);
  // Hands over a whole step list rather than the one new step, because sorting again has to
  // replace the sorts already in the worksheet's list instead of stacking on top of them.
  _run_step_list(WSTabCore::sort_replay_list(ws->step_list(), step), false, true);
}

// Opens the filter dialog with a column, and where possible a value, already filled in. Both are
// only suggestions: the filter that runs is the text the dialog returns.
void WSTab::on_filter() {
  if (!_ws_ready_check()) return;
  const auto ws = wsm()->ws();
  if (!ws || !ws->df()) return;
  const QStringList cols = get_selected_columns(false);
  QString selected_column;
  QVariant cell_value;
  // A column index of -1 means that no cell is clicked. Only a clicked cell can preset a value as
  // well as a column; the other branch leaves cell_value invalid and presets just the column name.
  if (!cols.isEmpty() && table_cell_click_column_index > -1) {
    const auto [name, value] = _get_selected_cell_info();
    selected_column = name.value_or(QString());
    cell_value = WSTabCore::filter_cell_preset(value);
  } else {
    // Falls back to the first column marked as selected in the view states. If none is marked,
    // selected_column stays empty and the dialog opens without a preset.
    for (const ColViewStat& c : ws->col_view_stat_list())
      if (c.is_selected) {
        selected_column = c.col_name;
        break;
      }
  }
  const auto df = ws->df();
  // The dialog does not receive the distinct values up front. It gets a callback that fetches them
  // for a named column, up to a requested number of rows, and delivers them to the receiver it
  // passes in. The callback holds this tab, so it must not be used after the tab is gone.
  const auto filter_text = WSDataOpDialogs::get().filter(
      mainwnd(),
      [this](const QString& col_name, int rows_to_return, const std::function<void(const QVariantList&)>& receiver) {
        unique_value_provider(col_name, rows_to_return, receiver);
      },
      selected_column, cell_value, df->columns(), df->dtype_names());
  // A cancelled dialog and an empty filter text are treated alike: neither adds a step.
  if (!filter_text || filter_text->isEmpty()) return;
  _run_step(WSTabCore::filter_step(*filter_text));
}

// Replaces a value throughout a column, not just in the clicked cell. The clicked cell supplies
// the column and the old value to look for, and the typed text is turned into the new value
// according to the column's dtype.
void WSTab::on_change_value() {
  if (!_ws_ready_check()) return;
  const auto [column_name, cell_value] = _get_selected_cell_info();
  if (!column_name) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(*column_name) : -1;
  // The column must still be in the current frame, since its index is needed further down to look
  // up the dtype.
  if (c < 0) return;
  // An invalid or null cell opens the prompt with an empty text. The step below still receives the
  // original cell_value, so a missing value is not confused with an empty string here.
  const QString current = cell_value.isValid() && !cell_value.isNull() ? value_text(cell_value) : QString();
  // Forgets the clicked cell once its column and value are held in locals; doing it earlier would
  // lose the cell before it was read. It happens before the prompt, so cancelling clears the click
  // as well, and on_filter then falls back to the marked columns.
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  bool ok = false;
  const QString typed = QInputDialog::getText(
      mainwnd(), QStringLiteral("Change value for ") + *column_name,
      QStringLiteral("ALL rows with the current value for this column \nwill be replaced with the new one. \n\nPlease "
                     "enter new value:"),
      QLineEdit::Normal, current, &ok);
  if (!ok) return;
  _run_step(WSTabCore::update_values_step(*column_name, cell_value,
                                          WSTabCore::change_value_new_value(typed, df->dtype_name(c))));
}

// ---- renaming

void WSTab::on_rename_column() {
  if (!_ws_ready_check()) return;
  if (get_selected_columns().isEmpty()) return;
  // Only the accepted pairs come back, so the number of renames can be smaller than the number of
  // selected columns. If three are selected and one prompt is cancelled, two pairs remain and the
  // multi-column step is used; with a single pair left it is the single-column step.
  const auto [old_col_name_list, new_col_name_list] = _get_old_and_new_rename_col_names();
  if (old_col_name_list.isEmpty()) return;
  if (old_col_name_list.size() == 1)
    _rename_column(old_col_name_list.first(), new_col_name_list.first());
  else
    _rename_columns(old_col_name_list, new_col_name_list);
}

// Prompts once per selected column and returns two parallel lists, old names and new names.
// Nothing is renamed here. A cancelled prompt, an unchanged name or a name already taken skips
// that column alone, and the loop goes on with the next one.
std::pair<QStringList, QStringList> WSTab::_get_old_and_new_rename_col_names() {
  QStringList old_col_name_list, new_col_name_list;
  const auto* list = _col_view_stat_list();
  for (const QString& current : get_selected_columns()) {
    bool ok = false;
    const QString new_name = QInputDialog::getText(mainwnd(), QStringLiteral("Rename Column"),
                                                   QStringLiteral("New Column Name:"), QLineEdit::Normal, current, &ok);
    if (!ok || new_name == current) continue;
    bool exists = false;
    // Names are compared without regard to case, so renaming Region to sales is refused while a
    // column Sales exists. Without a view state list there is nothing to compare with and the
    // check is passed over.
    if (list)
      for (const ColViewStat& c : *list)
        if (c.col_name.toLower() == new_name.toLower()) exists = true;
    if (exists) {
      alert_box->error(QStringLiteral("Column name ") + new_name + QStringLiteral(" already exists."), {}, {},
                       std::nullopt, false, true);
      continue;
    }
    // Both appends must stay together, because the rename step pairs the lists by index.
    old_col_name_list << current;
    new_col_name_list << new_name;
  }
  // The view states and the statistics cache follow the new names once the step has succeeded.
  return {old_col_name_list, new_col_name_list};
}

void WSTab::_rename_column(const QString& old_col_name, const QString& new_col_name) {
  _run_step(WSTabCore::rename_column_step(old_col_name, new_col_name));
}

void WSTab::_rename_columns(const QStringList& old_col_name_list, const QStringList& new_col_name_list) {
  _run_step(WSTabCore::rename_columns_step(old_col_name_list, new_col_name_list));
}

void WSTab::_on_columns_renamed(const QList<std::pair<QString, QString>>& pairs) {
  // The selection kept over the step follows the new names too.
  QStringList& kept = selection.arr_prev_selected_columns_ordered;
  // Builds the result in a copy while comparing against the untouched names. Otherwise a swap
  // would undo itself: with pairs a to b and b to a, the kept name a would become b and then a
  // again. Reading from kept gives b, as intended.
  QStringList renamed = kept;
  for (qsizetype i = 0; i < kept.size(); ++i)
    for (const auto& [from, to] : pairs)
      if (kept[i] == from) renamed[i] = to;
  kept = renamed;
}

// ---- type conversion

void WSTab::on_convert_column_type() {
  if (!_ws_ready_check()) return;
  // The list is built once per command, from the current time, so the prompts for several columns
  // offer identical entries.
  const QStringList items = WSTabCore::convert_type_items(QDateTime::currentDateTime());
  const QStringList selected = get_selected_columns(false);
  if (selected.isEmpty()) {
    alert_box->error(QStringLiteral("Please select column(s) to change data type."), {}, {}, std::nullopt, false, true);
    return;
  }
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  QList<Step> step_list;
  for (const QString& column : selected) {
    const int c = df->columns().indexOf(column);
    // Opens the prompt on the entry that matches the column's present dtype. A column not found in
    // the frame gets index 0, the first entry, which also avoids asking for the dtype at -1.
    const int current = c < 0 ? 0 : WSTabCore::convert_type_preselect(df->dtype_name(c));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(mainwnd(), QStringLiteral("Convert Data Type"),
                                                 QStringLiteral("[") + column + QStringLiteral("] new data type:"),
                                                 items, current, false, &ok);
    // Cancelling skips this column only. With columns a, b and c and a cancel at b, the steps for
    // a and c still run.
    if (!ok) continue;
    step_list << WSTabCore::change_column_type_step(column, WSTabCore::convert_type_value(chosen));
  }
  if (step_list.isEmpty()) return;
  _run_step_list(step_list);
}

// ---- split and group by

void WSTab::on_split_column() {
  if (!_ws_ready_check()) return;
  const QStringList selected_col_list = get_selected_columns(false);
  if (selected_col_list.isEmpty()) {
    alert_box->error(QStringLiteral("Please select a column to split."), {}, {}, std::nullopt, false, true);
    return;
  }
  // Splitting works on exactly one column, so an empty and a multiple selection are refused with
  // separate messages before the delimiter is asked for.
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
  _run_step(WSTabCore::split_column_step(column_name, split_using));
}

void WSTab::on_group_by() {
  if (!_ws_ready_check()) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  const QStringList all_col_list = df->columns();
  // The dialog needs a second list because only numeric columns are offered to it as such.
  // Position c refers to the same column in all_col_list and in the dtype lookup, so both must
  // come from the same frame.
  QStringList numeric_col_list;
  for (int c = 0; c < all_col_list.size(); ++c)
    if (WSTabCore::is_numeric_dtype(df->dtype_name(c))) numeric_col_list << all_col_list[c];
  const auto output = WSDataOpDialogs::get().group_by(mainwnd(), all_col_list, numeric_col_list);
  // No output means the dialog was cancelled, which ends quietly. An output with an empty list
  // means the user confirmed an incomplete choice, and that gets a message below.
  if (!output) return;
  const auto& [group_by_col_list, agg_list] = *output;
  if (group_by_col_list.isEmpty()) {
    alert_box->error(QStringLiteral("Please select one or more columns to group by."), {}, {}, std::nullopt, false,
                     true);
    return;
  }
  if (agg_list.isEmpty()) {
    alert_box->error(QStringLiteral("Please select one or more columns to summarize (aggregate)."), {}, {},
                     std::nullopt, false, true);
    return;
  }
  Step step = WSTabCore::group_by_step(group_by_col_list, agg_list);
  // The choice of where to run depends on whether a node is attached and on the sampling settings.
  // The flag has to be set before _run_step, because the step carries it into the run.
  if (WSTabCore::group_by_on_node(core->node != nullptr, sampling_settings())) {
    notifier().show_status_bar(WSTabCore::GROUP_BY_ON_NODE_MSG);
    step.run_on_node = true;
  }
  _run_step(step);
}

// ---- encodings

std::optional<QString> WSTab::_single_encoding_column(const QString& what) {
  const QStringList selected = get_selected_columns(false);
  if (selected.size() == 1) return selected.first();
  alert_box->error((selected.isEmpty() ? QStringLiteral("Please select a column to create ")
                                       : QStringLiteral("Please select only one column to create ")) +
                       what + QStringLiteral("."),
                   {}, {}, std::nullopt, false, true);
  return std::nullopt;
}

// Guards encodings against columns with many distinct values. It returns true to go on and false
// to stop; a failed count is reported and also returns false, so callers need no error handling of
// their own.
bool WSTab::_confirm_unique_values(const QString& column_name, const QString& msg_tail) {
  qint64 count = 0;
  try {
    count = wsm()->get_unique_values_count(column_name);
  } catch (const std::exception& e) {
    alert_box->error(QStringLiteral("Could not count the unique values of column ") + column_name +
                     QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return false;
  }
  // A count equal to the limit passes without a question; the question starts at one above it. No
  // is the preselected answer.
  if (count <= AppDef::ASK_USER_TO_ONE_HOT_IF_UNIQUE_VALUE_MORE_THAN) return true;
  const auto answer = alert_box->question(
      QStringLiteral("Selected column ") + column_name + QStringLiteral(" has ") + QString::number(count) + msg_tail,
      {}, QStringLiteral("Many Unique Values"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  return answer == alert_box->Yes;
}

void WSTab::on_one_hot() {
  if (!_ws_ready_check()) return;
  const auto column_name = _single_encoding_column(QStringLiteral("one hot encoding"));
  if (!column_name) return;
  // The count comes before the prefix prompt, so the user can back out before typing anything. It
  // matters here because the number of distinct values decides how many columns are created: a
  // column holding red, green and blue produces three.
  if (!_confirm_unique_values(*column_name,
                              QStringLiteral(" unique values.\nA new column will be created for each unique value. "
                                             "\n\nDo you want to continue?")))
    return;
  bool ok = false;
  const QString prefix = QInputDialog::getText(mainwnd(), QStringLiteral("One Hot Encoding for ") + *column_name,
                                               QStringLiteral("Please enter a prefix for new column names:"),
                                               QLineEdit::Normal, *column_name, &ok);
  if (!ok) return;
  _run_step(WSTabCore::one_hot_step(*column_name, prefix));
}

void WSTab::on_categorical_map() {
  if (!_ws_ready_check()) return;
  const auto column_name = _single_encoding_column(QStringLiteral("categorical mapping"));
  if (!column_name) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(*column_name) : -1;
  // Text columns have the dtype object and skip this question. A column that is not found in the
  // frame skips it too, since there is no dtype to judge by. The unique value check still follows
  // in both cases.
  if (c >= 0 && df->dtype_name(c) != QLatin1String("object")) {
    const auto answer = alert_box->question(
        QStringLiteral("Categorical mapping is usually done on Text columns. \n\nDo you want to continue?"), {},
        QStringLiteral("Categorical mapping for non-text?"), std::nullopt, alert_box->Yes | alert_box->No,
        alert_box->No);
    if (answer != alert_box->Yes) return;
  }
  if (!_confirm_unique_values(*column_name, QStringLiteral(" unique values. \n\nDo you want to continue?"))) return;
  bool ok = false;
  const QString suffix = QInputDialog::getText(mainwnd(), QStringLiteral("Categorical Map for ") + *column_name,
                                               QStringLiteral("Please enter a suffix for new column name:"),
                                               QLineEdit::Normal, QStringLiteral("category"), &ok);
  if (!ok) return;
  _run_step(WSTabCore::categorical_map_step(*column_name, suffix));
}

// ---- quick statistics and pivots

void WSTab::on_quick_stats() {
  if (!_ws_ready_check()) return;
  // The job runs apart from this method, and its result arrives in the callback. The cast there
  // relies on start_ws_job handing back the very job it was given, so the type created here and
  // the type in the cast must change together.
  auto* job = new QuickStatThread(mainwnd(), wsm(), QStringLiteral("Quick stat generated"),
                                  QStringLiteral("Could not generate quick stat"));
  core->start_ws_job(job, [this](TVXThread* t) { _quick_stat_finished(static_cast<QuickStatThread*>(t)); });
}

// Turns the dialog's texts into the arguments of a pivot job. A field the user left alone still
// shows its placeholder, so each text is tested for that before it is used as a column name.
void WSTab::on_quick_pivot() {
  if (!_ws_ready_check()) return;
  const QStringList selected = get_selected_columns(false);
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  const QStringList all_columns = df->columns();
  QStringList numeric_columns;
  for (int c = 0; c < all_columns.size(); ++c)
    if (WSTabCore::is_numeric_dtype(df->dtype_name(c))) numeric_columns << all_columns[c];
  const auto texts = WSDataOpDialogs::get().quick_pivot(mainwnd(), all_columns, numeric_columns, selected);
  if (!texts) return;
  if (WSTabCore::shows_placeholder(texts->summary_column)) {
    notifier().popup_error(QStringLiteral("Please select summary column to calculate the summary for"));
    return;
  }
  // The column label is optional: left at its placeholder, it reaches the job as no value and the
  // pivot has only the group by columns.
  std::optional<QString> column_name;
  if (!WSTabCore::shows_placeholder(texts->column_label)) column_name = texts->column_label;
  // The first group by level must be a real column. The empty test has to come first, because
  // first() on an empty list is not allowed.
  if (texts->group_by.isEmpty() || WSTabCore::shows_placeholder(texts->group_by.first())) {
    notifier().popup_error(QStringLiteral("Please select at least one column to group by"));
    return;
  }
  QStringList index_columns;
  // Later levels may be left open and are dropped, with the order kept: region, placeholder, year
  // becomes region, year.
  for (const QString& level : texts->group_by)
    if (!WSTabCore::shows_placeholder(level)) index_columns << level;
  auto* job =
      new QuickPivotThread(mainwnd(), wsm(), texts->summary_column, index_columns, column_name, texts->summary_method,
                           QStringLiteral("Quick pivot generated"), QStringLiteral("Could not generate quick pivot"));
  core->start_ws_job(job, [this](TVXThread* t) { _quick_pivot_finished(static_cast<QuickPivotThread*>(t)); });
}

// ---- time sampling

void WSTab::on_time_sample(const QStringList& initial_selected_col_list, bool visualize_now_checked) {
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  QStringList date_col_list, numeric_col_list;
  for (int c = 0; c < df->column_count(); ++c) {
    const QString dtype = df->dtype_name(c);
    // A column goes into one list at most, with the date test first. Columns that are neither date
    // nor numeric are left out of both, and each list needs at least one entry before the dialog
    // can be useful.
    if (WSTabCore::is_date_dtype(dtype))
      date_col_list << df->column_name(c);
    else if (WSTabCore::is_numeric_dtype(dtype))
      numeric_col_list << df->column_name(c);
  }
  if (date_col_list.isEmpty()) {
    alert_box->warning(QStringLiteral(
        "No date columns detected.\n\nYou need at least one date column to calculate time sampled summary."));
    return;
  }
  if (numeric_col_list.isEmpty()) {
    alert_box->warning(QStringLiteral(
        "No numeric columns detected.\n\nYou need at least one numeric column calculate the time sampled summary "
        "for."));
    return;
  }
  // Columns passed in by the caller take precedence; the current selection is used only when that
  // list is empty.
  const QStringList selected_col_list =
      initial_selected_col_list.isEmpty() ? get_selected_columns(false, true) : initial_selected_col_list;
  const auto choice = WSDataOpDialogs::get().time_sample(mainwnd(), date_col_list, numeric_col_list, selected_col_list,
                                                         visualize_now_checked);
  if (!choice) return;
  if (choice->date_column_name.isEmpty()) {
    alert_box->error(QStringLiteral("Please select date column"), {}, {}, std::nullopt, false, true);
    return;
  }
  if (choice->summary_column_name.isEmpty()) {
    alert_box->error(QStringLiteral("Please select a column"), {}, {}, std::nullopt, false, true);
    return;
  }
  // The plot is registered before the step is run, so the request is already waiting while the
  // sampling is carried out. It names the same date and summary columns as the step.
  if (choice->visualize) {
    const QVariantList layer_struct = _generate_plot_struct(choice->date_column_name, choice->summary_column_name);
    core->_add_future_action(
        FutureAction(FutureActionType::VISUALIZE_PLOT, QVariantMap{{QStringLiteral("layer_struct"), layer_struct}}));
  }
  _run_step(WSTabCore::time_sample_step(choice->date_column_name, choice->summary_column_name, choice->agg_method,
                                        choice->frequency));
}

// ---- formulas

void WSTab::on_formula() {
  if (!_ws_ready_check()) return;
  const auto choice = WSDataOpDialogs::get().formula(mainwnd(), wsm());
  if (!choice) return;
  // The code of the user functions used by the formula travels inside the step along with the
  // formula text, so the step holds what it refers to.
  _run_step(WSTabCore::formula_step(choice->new_column_name, choice->formula_text, choice->used_udf_code_list));
}
