// The one-click sorts and filters: the toolbar's quick sorts, the cell pop-up's quick filters and the histogram's
// bar filters.

#include "worksheet/ws_quick_sort_filter.h"
#include "foundation/notifier.h"
#include "shell/tab.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_feature_host.h"

using namespace tavrixcore;

WSQuickSortFilter::WSQuickSortFilter(WSFeatureHost& host) : _host(host) {}

WSQuickSortFilter::~WSQuickSortFilter() = default;

void WSQuickSortFilter::on_sort_asc() { _host.sort_selected_columns(true); }

void WSQuickSortFilter::on_sort_desc() { _host.sort_selected_columns(false); }

// The clicked cell gives both the column and the value when no column is named, so a value passed
// without a column is ignored. A named column takes its value as plain text instead.
void WSQuickSortFilter::quick_filter(const QString& op, const std::optional<QString>& col_name_to_use,
                                     const QVariant& value_to_use) {
  std::optional<Step> step;
  if (col_name_to_use) {
    step = ws_steps::quick_filter_step(*col_name_to_use, op, value_text(value_to_use));
  } else {
    const auto [column_name, cell_value] = _host.clicked_cell();
    if (!column_name) return;
    const auto df = _host.wsm()->ws() ? _host.wsm()->ws()->df() : nullptr;
    // The index serves two ends: -1, for no data or a column it does not hold, drops the filter
    // silently, and a real index gives the type that the literal is written for.
    const int c = df ? df->columns().indexOf(*column_name) : -1;
    if (c < 0) return;
    step = ws_steps::quick_filter_step(*column_name, op, FilterExpr::value_literal(cell_value, df->value_type_name(c)));
  }
  // Forgotten only once its content is in the step, and before the step runs. The early returns
  // above leave the cell remembered.
  _host.forget_clicked_cell();
  _host.run_step(*step);
}

void WSQuickSortFilter::on_filter_hist_low() {
  if (const auto filter = _host.hist_filter(false)) _filter_hist(filter->first, filter->second);
}

void WSQuickSortFilter::on_filter_hist_high() {
  if (const auto filter = _host.hist_filter(true)) _filter_hist(filter->first, filter->second);
}

void WSQuickSortFilter::_filter_hist(const QString& op, const QVariant& value) {
  const QString col_name = _host.hist_col_name();
  if (col_name.isEmpty() || op.isEmpty()) return;
  const auto df = _host.wsm()->ws() ? _host.wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(col_name) : -1;
  // A column that is not found counts as not boolean, and the conversion is still tried.
  const bool boolean_column = c >= 0 && tavrixcore::value_type_of(*df, c).is_bool();
  const auto text = ws_steps::hist_filter_value_text(value, boolean_column);
  if (!text) {
    Tab::notifier().popup_error(
        QStringLiteral("The histogram value \"%1\" is not a number; no filter was added.").arg(value.toString()), {},
        {}, {}, true);
    return;
  }
  // The column is named here, so the clicked cell is not consulted, though it is forgotten all the
  // same.
  quick_filter(op, col_name, *text);
}
