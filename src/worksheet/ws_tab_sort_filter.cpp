// Sort and filter: the sort and filter dialogs.

#include "foundation/msg_box.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// Sorts by the selected columns at once, or lets the dialog choose columns and directions,
// starting from the selection. The selection's size is checked first, so too many columns stop
// both ways before a dialog opens.
void WSTab::on_sort_column(bool quick_sort, bool quick_sort_is_ascending) {
  if (!ws_ready_check()) return;
  const QStringList selected = get_selected_columns(false);
  if (selected.size() > ws_steps::MAX_SORT_COLUMNS) {
    alert_box->error(ws_steps::TOO_MANY_SORT_COLUMNS_MSG, {}, {}, std::nullopt, false, true);
    return;
  }
  const auto ws = wsm()->ws();
  if (!ws) return;
  QStringList column_list;
  QList<bool> ascending_list;
  if (quick_sort) {
    column_list = selected;
    // Each column needs its own direction in the parallel list; a quick sort gives them all the
    // same one.
    for (qsizetype i = 0; i < selected.size(); ++i) ascending_list << quick_sort_is_ascending;
  } else {
    const QStringList all_names = ws->df() ? ws->df()->columns() : QStringList();
    const auto choice = WSDataOpDialogs::get().sort(mainwnd(), all_names, selected);
    if (!choice) return;
    column_list = choice->column_list;
    ascending_list = choice->ascending_list;
  }
  // Reached by a quick sort with nothing selected, or by a dialog choice without columns. The
  // dialog itself may open with no selection, which is why this is not tested earlier.
  if (column_list.isEmpty()) {
    alert_box->error(ws_steps::NO_SORT_COLUMN_MSG, {}, {}, std::nullopt, false, true);
    return;
  }
  core->run_sort(ws_steps::sort_step(column_list, ascending_list));
}

// Opens the filter dialog with a column, and if possible a value, already filled in, then runs the
// text it returns.
void WSTab::on_filter() {
  if (!ws_ready_check()) return;
  const auto ws = wsm()->ws();
  if (!ws || !ws->df()) return;
  const QStringList cols = get_selected_columns(false);
  QString selected_column;
  QVariant cell_value;
  // A clicked cell supplies both the column and its value. Otherwise only a column is preset, the
  // first selected one in list order rather than in order of selection, and the value stays an
  // invalid QVariant.
  if (!cols.isEmpty() && table_cell_click_column_index > -1) {
    const auto [name, value] = selected_cell_info();
    selected_column = name.value_or(QString());
    cell_value = ws_steps::filter_cell_preset(value);
  } else {
    for (const ColViewStat& c : ws->col_view_stat_list())
      if (c.is_selected) {
        selected_column = c.col_name;
        break;
      }
  }
  const auto df = ws->df();
  // The dialog receives plain names and types, and asks for unique values through the callback
  // when it needs them, with a receiver for the answer.
  const auto filter_text = WSDataOpDialogs::get().filter(
      mainwnd(),
      [this](const QString& col_name, int rows_to_return, const std::function<void(const QVariantList&)>& receiver) {
        unique_value_provider(col_name, rows_to_return, receiver);
      },
      selected_column, cell_value, df->columns(), df->value_type_names());
  if (!filter_text || filter_text->isEmpty()) return;
  _run_filter_text(*filter_text);
}
