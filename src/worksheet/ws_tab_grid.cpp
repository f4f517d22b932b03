// Selection and grid: column selection, header and cell events, column widths, visibility and order, and
// copying.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QInputDialog>
#include <QItemSelection>
#include <cmath>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "models/tvxtm.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// Keeps two records of the column selection in step: the flags in the worksheet's column view
// states and the highlight in the table view. Header events go through the selection object into
// the states and are then painted in the view; a selection made in the view itself comes back
// through _on_view_selection_changed. The counter _view_selection_writes marks the tab's own
// writes to the view, so that the two paths don't feed each other. Width, order and visibility
// commands save the view's widths in the states, change the states and write them back. The state
// list belongs to the worksheet and is null without one, so callers test it first.
QList<ColViewStat>* WSTab::_col_view_stat_list() const {
  auto ws = core->wsm()->ws();
  return ws ? &ws->col_view_stat_list() : nullptr;
}

void WSTab::clear_selection() {
  if (auto* list = _col_view_stat_list()) selection.clear_selection(*list);
}

void WSTab::save_selected_columns() {
  if (auto* list = _col_view_stat_list()) selection.save_selected_columns(*list);
}

// Without a worksheet the remembered order is dropped as well, so it can't be applied to a
// worksheet that arrives later.
int WSTab::select_previously_selected_columns() {
  auto* list = _col_view_stat_list();
  if (!list) {
    selection.arr_prev_selected_columns_ordered.clear();
    return 0;
  }
  return selection.select_previously_selected_columns(*list);
}

// An empty list is a normal answer. With err_if_not_selected false the caller decides what it
// means: _copy_df, for instance, then copies the whole frame.
QStringList WSTab::get_selected_columns(bool err_if_not_selected, bool visible_column_needed) {
  auto* list = _col_view_stat_list();
  const QStringList names = list ? WSColumnSelection::selected_columns(*list, visible_column_needed) : QStringList();
  if (names.isEmpty() && err_if_not_selected && alert_box)
    alert_box->error(QStringLiteral("Please select ") +
                         (visible_column_needed ? QStringLiteral("visible ") : QString()) +
                         QStringLiteral("column(s) for this step."),
                     {}, {}, std::nullopt, false, true);
  return names;
}

void WSTab::_handle_column_selection() {
  auto* list = _col_view_stat_list();
  if (!list) return;
  AppState& app = session_state();
  // The states must be updated first, because the statistics and the highlight below both work
  // from them.
  selection.handle(*list, QGuiApplication::keyboardModifiers() == Qt::NoModifier, app.ctl_pressed, app.shift_pressed);
  _handle_col_stats_change();
  _highlight_selected_columns();
}

void WSTab::_highlight_selected_columns() {
  auto* list = _col_view_stat_list();
  if (!list || !ui || !ui->table_view || !grid_model) return;
  // While this guard lives, selectionChanged signals from the calls below are ignored by
  // _on_view_selection_changed; otherwise the partial band painted here would be examined as a
  // selection made by the user.
  const ViewSelectionWrite own(_view_selection_writes);
  // Nothing selected: the view shows no column either (its header handling may have selected one).
  if (!WSColumnSelection::any_selected(*list)) {
    ui->table_view->clearSelection();
    return;
  }
  // The band runs over a span of rows worked out from the scroll position, which is why
  // _on_table_vertical_scrolled has to paint it again.
  const auto [first, last] = WSColumnSelection::highlight_rows(last_displayed_row, grid_model->rowCount());
  ui->table_view->clearSelection();
  QItemSelectionModel* model = ui->table_view->selectionModel();
  if (!model || last < first) return;
  // The columns are gathered into one selection and applied in a single call, so the model signals
  // once and not per column. States whose view position lies beyond the model's columns are left
  // out, as they have no valid index.
  QItemSelection band;
  for (const auto& c : std::as_const(*list))
    if (c.is_selected && c.view_index < grid_model->columnCount())
      band.select(grid_model->index(first, c.view_index), grid_model->index(last, c.view_index));
  model->select(band, QItemSelectionModel::Select);
}

void WSTab::_on_table_row_pressed(int item) {
  // The pair -1, -1 means that no cell is clicked; selected_cell_info then returns no column name.
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  if (item < 0 || !ui || !ui->table_view) return;
  clear_selection();
  QTableView* view = ui->table_view;
  const ViewSelectionWrite own(_view_selection_writes);
  // Mode and behavior are switched for this one selectRow call and put back right after it, so
  // that single cells can be selected again.
  view->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->selectRow(item);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
}

void WSTab::_on_table_section_pressed(int item) {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  // A negative section still reaches the selection object, but the states and the highlight are
  // left as they are.
  selection.section_pressed(item);
  if (item >= 0) _handle_column_selection();
}

void WSTab::_on_table_section_entered(int item) {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  selection.section_entered(item);
  if (item >= 0) _handle_column_selection();
}

void WSTab::_on_table_section_clicked(int item) {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  selection.section_clicked(item);
  if (item >= 0) _handle_column_selection();
}

void WSTab::_on_header_released() {
  // Runs after the header's own click handling: a drag that ended without a click is over.
  selection.gesture_ended();
}

// Qt gives a view a new selection model when its model is set, so the connection has to be made
// again after that. UniqueConnection makes a repeated call for the same selection model harmless.
void WSTab::_connect_view_selection() {
  QItemSelectionModel* model = ui && ui->table_view ? ui->table_view->selectionModel() : nullptr;
  if (model)
    connect(model, &QItemSelectionModel::selectionChanged, this, &WSTab::_on_view_selection_changed,
            Qt::UniqueConnection);
}

void WSTab::_on_view_selection_changed() {
  if (_view_selection_writes > 0 || !ui || !ui->table_view || !grid_model) return;
  auto* list = _col_view_stat_list();
  QItemSelectionModel* model = ui->table_view->selectionModel();
  const int rows = grid_model->rowCount();
  if (!list || !model || rows <= 0) return;
  // A grid column is selected when one range covers all its rows (the ranges are few, the rows many).
  QList<int> columns;
  // With 100 rows, a range over rows 0 to 99 and columns 2 to 4 adds columns 2, 3 and 4, while one
  // over rows 0 to 98 adds none.
  for (const QItemSelectionRange& r : model->selection())
    if (r.top() == 0 && r.bottom() == rows - 1)
      for (int c = r.left(); c <= r.right(); ++c)
        if (!columns.contains(c)) columns << c;
  // A selection of some cells or rows leaves the column states untouched.
  if (columns.isEmpty()) return;
  // The view already shows this selection, so only the states and the statistics follow; painting
  // the highlight here would replace what the user selected.
  selection.select_view_columns(*list, columns);
  _handle_col_stats_change();
}

void WSTab::_select_current_column() {
  if (!ui || !ui->table_view || !grid_model) return;
  const QModelIndex current = ui->table_view->currentIndex();
  if (!current.isValid() || grid_model->rowCount() <= 0) return;
  QItemSelectionModel* model = ui->table_view->selectionModel();
  if (!model) return;
  const int c = current.column();
  // No ViewSelectionWrite is held here on purpose of the flow: the change has to reach
  // _on_view_selection_changed, which sees a range over all rows and marks the column as selected
  // in the states.
  model->select(QItemSelection(grid_model->index(0, c), grid_model->index(grid_model->rowCount() - 1, c)),
                QItemSelectionModel::ClearAndSelect);
}

void WSTab::_on_table_section_right_clicked(const QPoint& event) {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  if (!ui || !ui->table_view) return;
  // indexAt returns an invalid index where there is no cell, and the column of such an index is
  // -1.
  const int column = ui->table_view->indexAt(event).column();
  if (column < 0) return;
  selection.section_right_clicked(column);
  // The clicked column is applied to the states before the menu opens, so the menu's actions find
  // it there.
  _handle_column_selection();
  _popup_action_menu(QStringLiteral("data_prep"));
}

void WSTab::_on_table_cell_clicked(const QModelIndex& item) {
  table_cell_click_row_index = item.row();
  table_cell_click_column_index = item.column();
  auto* list = _col_view_stat_list();
  // This must be read before clear_selection, which would make the answer false in every case.
  const bool any_selected = list && WSColumnSelection::any_selected(*list);
  clear_selection();
  _hide_col_stats();
  // A click while columns are selected only ends the column selection.
  if (!any_selected) _popup_cell_popup();
}

// Unlike a left click, this keeps the column selection and opens the menu even beside the cells,
// with -1, -1 as the clicked cell.
void WSTab::_on_table_cell_right_clicked(const QPoint& event) {
  const QModelIndex index = ui && ui->table_view ? ui->table_view->indexAt(event) : QModelIndex();
  table_cell_click_row_index = index.isValid() ? index.row() : -1;
  table_cell_click_column_index = index.isValid() ? index.column() : -1;
  _popup_cell_popup();
}

void WSTab::_on_table_vertical_scrolled(int value) {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  last_displayed_row = value;
  auto* list = _col_view_stat_list();
  if (list && WSColumnSelection::any_selected(*list)) _highlight_selected_columns();
}

void WSTab::_popup_cell_popup() { _popup_action_menu(QStringLiteral("cell_popup"), QStringLiteral("popup")); }

// Opens the menu of the first action that matches the name, has a menu and, if a location is
// given, sits there. Without a match nothing happens.
void WSTab::_popup_action_menu(const QString& name, const std::optional<QString>& location) {
  for (const auto& a : std::as_const(tab_action_list)) {
    if (a->name != name || !a->popup_menu || (location && a->location != *location)) continue;
    a->popup_menu->popup(QCursor::pos() + QPoint(10, 10));
    return;
  }
}

// Returns the column name and the value of the clicked cell. No name means no usable cell; a name
// with an invalid QVariant means that the cell is missing a value.
std::pair<std::optional<QString>, QVariant> WSTab::selected_cell_info() const {
  if (table_cell_click_column_index == -1 || table_cell_click_row_index < 0) return {std::nullopt, QVariant()};
  auto ws = core->wsm()->ws();
  if (!ws) return {std::nullopt, QVariant()};
  const auto& list = ws->col_view_stat_list();
  // The click holds a view position, but the frame is read by position in the state list, and the
  // two differ once columns have been moved. With view_index values 1, 0, 2 in the list, a click
  // on view column 0 gives i = 1.
  int i = -1;
  for (int k = 0; k < list.size(); ++k)
    if (list.at(k).view_index == table_cell_click_column_index) {
      i = k;
      break;
    }
  // The record never reads outside the data it is read against.
  auto df = ws->df();
  if (i < 0 || !df || i >= df->column_count() || table_cell_click_row_index >= df->row_count())
    return {std::nullopt, QVariant()};
  const QVariant raw = df->iat(table_cell_click_row_index, i);
  // a float's NaN is a value of its own, not a missing cell
  const bool nan = raw.typeId() == QMetaType::Double && std::isnan(raw.toDouble());
  const QVariant value = df->is_null(table_cell_click_row_index, i) && !nan ? QVariant() : raw;
  return {df->column_name(i), value};
}

// The receiver is called before this method returns.
void WSTab::unique_value_provider(const QString& col_name, int rows_to_return,
                                  const std::function<void(const QVariantList&)>& unique_value_receiver) {
  unique_value_receiver(core->wsm()->get_unique_values(col_name, rows_to_return));
}

void WSTab::store_column_widths() {
  auto* list = _col_view_stat_list();
  if (!list || !ui || !ui->table_view) return;
  // Hidden columns are skipped because restore_column_widths shows them 0 or 1 pixel wide; storing
  // that would lose the width they need when shown again.
  for (auto& c : *list)
    if (!c.is_hidden) c.width = ui->table_view->columnWidth(c.view_index);
}

void WSTab::restore_column_widths() {
  auto* list = _col_view_stat_list();
  if (!list || list->isEmpty() || !ui || !ui->table_view) return;
  QTableView* view = ui->table_view;
  for (const auto& s : std::as_const(*list)) {
    if (s.is_hidden) {
      // A run of hidden columns shrinks to a single 1-pixel line, kept by its last member. With
      // view positions 3, 4 and 5 hidden and 6 visible, the widths become 0, 0 and 1. A hidden
      // column at the far right has no neighbour and also gets 1.
      bool right_hidden = false;
      for (const auto& n : std::as_const(*list))
        if (n.view_index == s.view_index + 1) right_hidden = n.is_hidden;
      view->setColumnWidth(s.view_index, right_hidden ? 0 : 1);
      continue;
    }
    // A 0-pixel section is hidden by the header and keeps its width hidden until shown.
    if (view->isColumnHidden(s.view_index)) view->setColumnHidden(s.view_index, false);
    if (view->columnWidth(s.view_index) != s.width) view->setColumnWidth(s.view_index, s.width);
    // Widths up to 50 are widened to 100: a stored 40 shows as 100, while 51 stays. The state
    // takes over the new width at the next store_column_widths.
    if (view->columnWidth(s.view_index) <= 50) view->setColumnWidth(s.view_index, 100);
  }
}

void WSTab::refresh_model_view() {
  if (!ui || !ui->table_view) return;
  auto* model = qobject_cast<TVXTM*>(ui->table_view->model());
  if (!model) return;
  // A reset makes the view read everything again, and it also drops the view's selection and
  // current cell, so callers that need the highlight must paint it afterwards.
  model->beginResetModel();
  model->endResetModel();
}

void WSTab::on_toggle_visible_column() {
  if (!ws_ready_check()) return;
  auto* list = _col_view_stat_list();
  if (!list) return;
  bool any_selected = false, any_hidden = false;
  for (const auto& c : std::as_const(*list)) {
    any_selected = any_selected || c.is_selected;
    any_hidden = any_hidden || c.is_hidden;
  }
  if (!any_selected) {
    if (!any_hidden) {
      if (alert_box)
        alert_box->error(QStringLiteral("Please select column(s) to hide."), {}, {}, std::nullopt, false, true);
      return;
    }
    // Without an alert box the answer is empty, which counts as a refusal just like No.
    const auto answer = alert_box ? alert_box->question(QStringLiteral("No column(s) selected.\nWould you like to "
                                                                       "make all hidden columns visible?"),
                                                        {}, QStringLiteral("Make all columns visible?"), std::nullopt,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                                  : std::nullopt;
    if (answer != QMessageBox::Yes) return;
    for (auto& c : *list) c.is_hidden = false;
    restore_column_widths();
    refresh_model_view();
    return;
  }
  // The widths are saved while the selected columns are still visible; after the toggle
  // store_column_widths would skip those now hidden.
  store_column_widths();
  WSColumnSelection::toggle_visible_selected(*list);
  restore_column_widths();
  refresh_model_view();
  const ViewSelectionWrite own(_view_selection_writes);
  if (ui && ui->table_view) ui->table_view->clearSelection();
}

void WSTab::on_move_column_left() {
  if (!ws_ready_check()) return;
  auto* list = _col_view_stat_list();
  if (!list) return;
  // Widths are saved by the old view positions and restored by the new ones, so each width travels
  // with its column. If columns 80 and 120 wide swap places, view column 0 ends up 120 wide.
  store_column_widths();
  WSColumnSelection::move_selected(*list, true);
  refresh_model_view();
  restore_column_widths();
  // The model reset removed the highlight, and this paints it at the new positions.
  _handle_column_selection();
}

void WSTab::on_move_column_right() {
  if (!ws_ready_check()) return;
  auto* list = _col_view_stat_list();
  if (!list) return;
  store_column_widths();
  WSColumnSelection::move_selected(*list, false);
  refresh_model_view();
  restore_column_widths();
  _handle_column_selection();
}

// Saves selection and widths so that they can be put back after the step, and drops the cached
// statistics because the step may change the data they describe.
void WSTab::_before_step_run() {
  save_selected_columns();
  store_column_widths();
  clear_col_stats_cache();
  _hide_col_stats();
}

// No columns means all of them, and a negative n, or one not below the row count, means all rows.
// The shared frame is not changed; each narrowing yields another frame.
QString WSTab::copy_text(const std::shared_ptr<const DataFrame>& frame, const QStringList& columns, qint64 n) {
  std::shared_ptr<const DataFrame> part = frame;
  if (!columns.isEmpty()) part = part->select_columns(columns);
  if (n >= 0 && n < part->row_count()) part = part->head(n);
  CsvOptions options;
  options.sep = QLatin1Char('\t');
#ifdef Q_OS_WIN
  options.line_terminator = QStringLiteral("\r\n");
#endif
  return part->to_csv(options);
}

void WSTab::copy() {
  // Text selected in the visible activity pane comes first.
  if (_copy_activity_selection()) return;
  _copy_df();
}

void WSTab::_copy_df() {
  // One frame, taken once: a job that replaces the worksheet's data meanwhile does not change what is copied.
  auto ws = core->wsm()->ws();
  const std::shared_ptr<const DataFrame> df = ws ? ws->df() : nullptr;
  if (!df) return;
  const qint64 total = df->row_count();
  qint64 n = total;
  // Above the limit the user chooses a count from 1 to the row count, with the limit as the
  // default. The dialog works with int, so 3,000,000,000 rows would offer at most 2,147,483,647.
  // Cancel copies nothing.
  if (total > AppDef::COPY_ROWS_ASK_IF_BIGGER) {
    bool ok = false;
    const int answer =
        QInputDialog::getInt(mainwnd(), QStringLiteral("Copy Worksheet content"),
                             QStringLiteral("Worksheet has %1 rows.\nHow many would you like to copy?").arg(total),
                             static_cast<int>(AppDef::COPY_ROWS_ASK_IF_BIGGER), 1,
                             static_cast<int>(std::min<qint64>(total, INT_MAX)), 1000, &ok);
    if (!ok) return;
    n = std::min<qint64>(answer, total);
  }
  // Only visible selected columns are taken. If none are selected, or one of the names is not in
  // this frame, the list ends up empty and the whole frame is copied, hidden columns included.
  QStringList columns = get_selected_columns(false, true);
  // Column view states name the columns of the frame they were refreshed for.
  for (const QString& c : std::as_const(columns))
    if (df->column_index(c) < 0) {
      columns.clear();
      break;
    }
  QGuiApplication::clipboard()->setText(copy_text(df, columns, n));
  notifier().show_status_bar(
      QString::number(n) + QStringLiteral(" rows") +
      (columns.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and %1 columns ").arg(columns.size())) +
      QStringLiteral("copied to the clipboard"));
}
