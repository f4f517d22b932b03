// Sort and filter: the sort and filter dialogs, the cell pop-up's quick filters and the histogram's bar filters.

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

void WSTab::on_sort_column(bool quick_sort, bool quick_sort_is_ascending) {
  if (!_ws_ready_check()) return;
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
    for (qsizetype i = 0; i < selected.size(); ++i) ascending_list << quick_sort_is_ascending;
  } else {
    const QStringList all_names = ws->df() ? ws->df()->columns() : QStringList();
    const auto choice = WSDataOpDialogs::get().sort(mainwnd(), all_names, selected);
    if (!choice) return;
    column_list = choice->column_list;
    ascending_list = choice->ascending_list;
  }
  // The earlier sorts leave through the pipeline: the new list runs again from the loaded data.
  const Step step = ws_steps::sort_step(column_list, ascending_list);
  _run_step_list(ws_steps::sort_replay_list(ws->step_list(), step), false, true);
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
    cell_value = ws_steps::filter_cell_preset(value);
  } else {
    for (const ColViewStat& c : ws->col_view_stat_list())
      if (c.is_selected) {
        selected_column = c.col_name;
        break;
      }
  }
  const auto df = ws->df();
  const auto filter_text = WSDataOpDialogs::get().filter(
      mainwnd(),
      [this](const QString& col_name, int rows_to_return, const std::function<void(const QVariantList&)>& receiver) {
        unique_value_provider(col_name, rows_to_return, receiver);
      },
      selected_column, cell_value, df->columns(), df->dtype_names());
  if (!filter_text || filter_text->isEmpty()) return;
  _run_filter_text(*filter_text);
}

void WSTab::_quick_filter(const QString& op, const std::optional<QString>& col_name_to_use,
                          const QVariant& value_to_use) {
  std::optional<Step> step;
  if (col_name_to_use) {
    step = ws_steps::quick_filter_step(*col_name_to_use, op, value_text(value_to_use));
  } else {
    const auto [column_name, cell_value] = _get_selected_cell_info();
    if (!column_name) return;
    const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
    const int c = df ? df->columns().indexOf(*column_name) : -1;
    if (c < 0) return;
    step = ws_steps::quick_filter_step(*column_name, op, FilterExpr::value_literal(cell_value, df->dtype_name(c)));
  }
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  _run_step(*step);
}

void WSTab::_on_filter_hist_low() {
  if (ui) _filter_hist(ui->mini_hist_filter_action_low_op, ui->mini_hist_filter_action_low_edge);
}

void WSTab::_on_filter_hist_high() {
  if (ui) _filter_hist(ui->mini_hist_filter_action_high_op, ui->mini_hist_filter_action_high_edge);
}

void WSTab::_filter_hist(const QString& op, const QVariant& value) {
  const QString col_name = core->last_hist_col_name;
  if (col_name.isEmpty() || op.isEmpty()) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(col_name) : -1;
  const bool boolean_column = c >= 0 && df->dtype_name(c) == QLatin1String("bool");
  const auto text = ws_steps::hist_filter_value_text(value, boolean_column);
  if (!text) {
    notifier().popup_error(
        QStringLiteral("The histogram value \"%1\" is not a number; no filter was added.").arg(value.toString()), {},
        {}, {}, true);
    return;
  }
  _quick_filter(op, col_name, *text);
}
