// The one-click sorts and filters: the toolbar's quick sorts, the cell pop-up's quick filters and the histogram's
// bar filters.

#include "worksheet/ws_quick_sort_filter.h"
#include "foundation/notifier.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

WSQuickSortFilter::WSQuickSortFilter(WSTab& tab) : _tab(tab) {}

WSQuickSortFilter::~WSQuickSortFilter() = default;

void WSQuickSortFilter::_on_sort_asc() { _tab.on_sort_column(true, true); }

void WSQuickSortFilter::_on_sort_desc() { _tab.on_sort_column(true, false); }

void WSQuickSortFilter::_quick_filter(const QString& op, const std::optional<QString>& col_name_to_use,
                                      const QVariant& value_to_use) {
  std::optional<Step> step;
  if (col_name_to_use) {
    step = ws_steps::quick_filter_step(*col_name_to_use, op, value_text(value_to_use));
  } else {
    const auto [column_name, cell_value] = _tab._get_selected_cell_info();
    if (!column_name) return;
    const auto df = _tab.wsm()->ws() ? _tab.wsm()->ws()->df() : nullptr;
    const int c = df ? df->columns().indexOf(*column_name) : -1;
    if (c < 0) return;
    step = ws_steps::quick_filter_step(*column_name, op, FilterExpr::value_literal(cell_value, df->dtype_name(c)));
  }
  _tab.table_cell_click_row_index = -1;
  _tab.table_cell_click_column_index = -1;
  _tab._run_step(*step);
}

void WSQuickSortFilter::_on_filter_hist_low() {
  if (_tab.ui) _filter_hist(_tab.ui->mini_hist_filter_action_low_op, _tab.ui->mini_hist_filter_action_low_edge);
}

void WSQuickSortFilter::_on_filter_hist_high() {
  if (_tab.ui) _filter_hist(_tab.ui->mini_hist_filter_action_high_op, _tab.ui->mini_hist_filter_action_high_edge);
}

void WSQuickSortFilter::_filter_hist(const QString& op, const QVariant& value) {
  const QString col_name = _tab.core->last_hist_col_name;
  if (col_name.isEmpty() || op.isEmpty()) return;
  const auto df = _tab.wsm()->ws() ? _tab.wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(col_name) : -1;
  const bool boolean_column = c >= 0 && df->dtype_name(c) == QLatin1String("bool");
  const auto text = ws_steps::hist_filter_value_text(value, boolean_column);
  if (!text) {
    Tab::notifier().popup_error(
        QStringLiteral("The histogram value \"%1\" is not a number; no filter was added.").arg(value.toString()), {},
        {}, {}, true);
    return;
  }
  _quick_filter(op, col_name, *text);
}
