// Time: the time sample command, summarizing a numeric column over a date column.

#include "foundation/msg_box.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// Checks that the data has both a date and a numeric column before asking anything, then runs the
// step built from the dialog's choice. Each early return leaves the worksheet as it was.
void WSTab::on_time_sample(const QStringList& initial_selected_col_list, bool visualize_now_checked) {
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  // Dates are found by each column's value type, not its name, and keep the order of the columns.
  QStringList date_col_list;
  for (int c = 0; c < df->column_count(); ++c)
    if (value_type_of(*df, c).is_date()) date_col_list << df->column_name(c);
  const QStringList numeric_col_list = ws_steps::numeric_columns(*df);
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
  // Columns given by the caller win; the current selection is read only when none are given.
  const QStringList selected_col_list =
      initial_selected_col_list.isEmpty() ? get_selected_columns(false, true) : initial_selected_col_list;
  const auto choice = WSDataOpDialogs::get().time_sample(mainwnd(), date_col_list, numeric_col_list, selected_col_list,
                                                         visualize_now_checked);
  // No choice means the dialog was dismissed, which ends the command silently. A choice with an
  // empty column name gets an error message instead.
  if (!choice) return;
  if (choice->date_column_name.isEmpty()) {
    alert_box->error(QStringLiteral("Please select date column"), {}, {}, std::nullopt, false, true);
    return;
  }
  if (choice->summary_column_name.isEmpty()) {
    alert_box->error(QStringLiteral("Please select a column"), {}, {}, std::nullopt, false, true);
    return;
  }
  // Built from the two chosen names before the step is started. Without the plot option the list
  // stays empty and nothing is queued below.
  const QVariantList layer_struct =
      choice->visualize ? generate_plot_struct(choice->date_column_name, choice->summary_column_name) : QVariantList();
  // If the step isn't started, the method ends here, so no plot is queued for a run that doesn't
  // exist.
  if (!run_step(ws_steps::time_sample_step(choice->date_column_name, choice->summary_column_name, choice->agg_method,
                                           choice->frequency)))
    return;
  // Queued once the run has started: it is served when this run ends well, and dropped when it fails.
  if (choice->visualize)
    core->add_future_action(
        FutureAction(FutureActionType::VISUALIZE_PLOT, QVariantMap{{QStringLiteral("layer_struct"), layer_struct}}));
}
