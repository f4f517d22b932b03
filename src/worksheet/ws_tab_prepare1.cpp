// Worksheet commands: delete columns, sort, filter and value change.
#include <QInputDialog>
#include <QLineEdit>

#include "foundation/msg_box.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

void WSTab::on_delete_column() {
  if (!_ws_ready_check()) return;
  const QStringList cols = get_selected_columns();
  if (cols.isEmpty()) return;
  _run_step(WSTabCore::delete_columns_step(cols));
}

void WSTab::on_sort_column(bool quick_sort, bool quick_sort_is_ascending) {
  if (!_ws_ready_check()) return;
  const QStringList selected = get_selected_columns(false);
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
    for (qsizetype i = 0; i < selected.size(); ++i) ascending_list << quick_sort_is_ascending;
  } else {
    const auto& dialog = ws_tab_dialogs_glbl().sort;
    if (!dialog) {
      _not_available(QStringLiteral("Sort"));
      return;
    }
    const QStringList all_names = ws->df() ? ws->df()->columns() : QStringList();
    const auto choice = dialog(mainwnd(), all_names, selected);
    if (!choice) return;
    column_list = choice->column_list;
    ascending_list = choice->ascending_list;
  }
  // The earlier sorts leave through the pipeline: the new list runs again from the loaded data.
  const Step step = WSTabCore::sort_step(column_list, ascending_list);
  _run_step_list(WSTabCore::sort_replay_list(ws->step_list(), step), false, true);
}

void WSTab::on_filter() {
  if (!_ws_ready_check()) return;
  const auto ws = wsm()->ws();
  if (!ws || !ws->df()) return;
  const QStringList cols = get_selected_columns(false);
  QString selected_column;
  QVariant cell_value;
  if (!cols.isEmpty() && table_cell_click_column_index > -1) {
    const auto [name, value] = _get_selected_cell_info();
    selected_column = name.value_or(QString());
    cell_value = WSTabCore::filter_cell_preset(value);
  } else {
    for (const ColViewStat& c : ws->col_view_stat_list())
      if (c.is_selected) {
        selected_column = c.col_name;
        break;
      }
  }
  const auto& dialog = ws_tab_dialogs_glbl().filter;
  if (!dialog) {
    _not_available(QStringLiteral("Filter"));
    return;
  }
  const auto df = ws->df();
  const auto filter_text = dialog(
      mainwnd(),
      [this](const QString& col_name, int rows_to_return, const std::function<void(const QVariantList&)>& receiver) {
        unique_value_provider(col_name, rows_to_return, receiver);
      },
      selected_column, cell_value, df->columns(), df->dtype_names());
  if (!filter_text || filter_text->isEmpty()) return;
  _run_step(WSTabCore::filter_step(*filter_text));
}

void WSTab::on_change_value() {
  if (!_ws_ready_check()) return;
  const auto [column_name, cell_value] = _get_selected_cell_info();
  if (!column_name) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(*column_name) : -1;
  if (c < 0) return;
  const QString current = cell_value.isValid() && !cell_value.isNull() ? value_text(cell_value) : QString();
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
