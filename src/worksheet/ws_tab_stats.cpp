// Statistics and results: the single column's figures in the status bar and the histogram, quick statistics
// and pivots, and the profile; their results open as new tabs. Their jobs run through WSTabCore::start_ws_job,
// which has made the worksheet ready again before a handler runs.
#include <QTimer>
#include <memory>
#include <utility>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/worksheet.h"
#include "widgets/mini_hist.h"
#include "worksheet/col_stats_thread.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/profile_tab_request.h"
#include "worksheet/quick_pivot_thread.h"
#include "worksheet/quick_stat_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_request.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// Decides what the status bar and histogram show after the selection or the data changed. The
// decision is made in the core; this method gathers its inputs and carries out the answer.
void WSTab::_handle_col_stats_change() {
  const QStringList selected = get_selected_columns(false, true);
  // The type stays empty unless exactly one visible column is selected and the frame has it.
  QString dtype;
  if (selected.size() == 1) {
    auto ws = core->wsm()->ws();
    auto df = ws ? ws->df() : nullptr;
    const int c = df ? df->column_index(selected.first()) : -1;
    if (c >= 0) dtype = df->value_type_name(c);
  }
  const bool shown = ui && ui->mini_hist_action && ui->mini_hist_action->isVisible();
  switch (core->col_stats_change(selected, dtype, shown)) {
    case WSTabCore::ColStatsChange::KEEP:
      return;
    case WSTabCore::ColStatsChange::SHOW_CACHED:
      display_col_stats(selected.first());
      return;
    case WSTabCore::ColStatsChange::START_JOB:
      // The old figures go first, so that the previous column's numbers are not shown while the
      // new ones are computed.
      _hide_col_stats();
      _request_col_stats(selected.first());
      return;
    case WSTabCore::ColStatsChange::HIDE:
    // With a job already under way nothing new is started; its finish handler shows the figures if
    // they still apply.
    case WSTabCore::ColStatsChange::WAIT_FOR_JOB:
      _hide_col_stats();
      return;
  }
}

// Puts the start off until control returns to the event loop, so a burst of selection changes
// costs one job. Selecting A and then B before that leaves one timer and B as the pending column.
// The data version is noted now, to be compared when the timer fires.
void WSTab::_request_col_stats(const QString& col_name) {
  const bool queued = _pending_col_stats.has_value();
  _pending_col_stats = PendingColStats{col_name, core->data_version()};
  if (!queued) QTimer::singleShot(0, this, &WSTab::_start_pending_col_stats);
}

void WSTab::_start_pending_col_stats() {
  // The pending request is taken out before any check, so every early return leaves it empty and
  // the next request sets a new timer. Left in place, it would count as queued and no timer would
  // follow.
  const std::optional<PendingColStats> pending = std::exchange(_pending_col_stats, std::nullopt);
  if (!pending || state() == TabState::DELETED || core->is_deleted()) return;
  // A run or load begun since would leave the figures describing data that is gone.
  if (pending->data_version != core->data_version()) return;
  // The selection may have moved on since the request without making a new one, so it is read
  // again.
  const QStringList selected = get_selected_columns(false, true);
  if (selected.size() != 1 || selected.first() != pending->col_name) return;
  // The figures may have arrived, or a job for them started, in the meantime; a second job would
  // only repeat the work.
  if (core->cached_col_stats(pending->col_name) || core->col_stats_job_running(pending->col_name)) return;
  _start_col_stats_thread(pending->col_name);
}

void WSTab::_start_col_stats_thread(const QString& selected_column_name) {
  // The main window is preferred as parent because the job may outlast the tab. The callback holds
  // a QPointer for the same reason: it turns null when the tab is destroyed, and the result is
  // then dropped.
  QObject* parent = mainwnd() ? static_cast<QObject*>(mainwnd()) : static_cast<QObject*>(this);
  auto* job = new ColStatsThread(parent, core->wsm(), selected_column_name);
  // The version returned here is handed back when the job ends, which ties the figures to the data
  // they were started for.
  const quint64 version = core->col_stats_job_started(selected_column_name);
  core->start_free_job(job, [self = QPointer<WSTab>(this), version](TVXThread* t) {
    if (self) self->_col_stats_thread_finished(static_cast<ColStatsThread*>(t), version);
  });
}

void WSTab::_col_stats_thread_finished(ColStatsThread* col_stats_thread, quint64 data_version) {
  if (!col_stats_thread->success()) {
    // The core is told of a failure too, with no figures and no selection, so that it learns the
    // job has ended. The message is then forced to the status bar.
    core->col_stats_job_finished(col_stats_thread->col_name, data_version, nullptr, {});
    notifier().notify_thread_result(col_stats_thread, {.force_status_bar = true});
    return;
  }
  // Shown only when no step ran since the job started and its column is still the one selected.
  if (core->col_stats_job_finished(col_stats_thread->col_name, data_version, col_stats_thread->col_stats,
                                   get_selected_columns(false, true)))
    display_col_stats(col_stats_thread->col_name);
}

void WSTab::_hide_col_stats() {
  if (ui) ui->hide_mini_hist();
  notifier().show_status_bar2(QString());
}

// Draws the cached figures of a column in the histogram and the status bar, and returns whether it
// could. An empty name stands for the single selected visible column; with none or several
// selected nothing is touched.
bool WSTab::display_col_stats(const QString& col_name) {
  try {
    QString col = col_name;
    if (col.isEmpty()) {
      const QStringList selected = get_selected_columns(false, true);
      if (selected.size() != 1) return false;
      col = selected.first();
    }
    // Set before the cache is looked up, so the core knows the wanted column even when there are
    // no figures for it yet.
    core->set_hist_col_name(col);
    auto record = core->cached_col_stats(col);
    if (!record) {
      _hide_col_stats();
      return false;
    }
    // Every figure that is drawn must be present, because value() on a missing key would quietly
    // give a default that looks like a real result. "infinite" is not in the list: it may be
    // absent, which then reads as 0 and adds no note.
    for (const char* key : {"count", "min", "25%", "50%", "75%", "max", "mean", "std"})
      if (!record->stats.contains(QLatin1String(key)))
        throw std::runtime_error(std::string("no ") + key + " in the statistics of " + col.toStdString());
    const auto& st = record->stats;
    // The kind of field and the figures are set before the histogram is made visible.
    if (ui) ui->mini_hist_is_boolean = record->is_boolean_field;
    if (ui && ui->mini_hist)
      ui->mini_hist->update_stats(
          record->hist_values, record->bin_edges, static_cast<qint64>(st.value(QStringLiteral("count"))),
          st.value(QStringLiteral("min")), st.value(QStringLiteral("25%")), st.value(QStringLiteral("50%")),
          st.value(QStringLiteral("75%")), st.value(QStringLiteral("max")), st.value(QStringLiteral("mean")),
          st.value(QStringLiteral("std")), record->is_boolean_field);
    if (ui) ui->display_mini_hist();
    _display_status_bar_stats(static_cast<qint64>(st.value(QStringLiteral("count"))), st.value(QStringLiteral("mean")),
                              st.value(QStringLiteral("std")),
                              static_cast<qint64>(st.value(QStringLiteral("infinite"))), record->exact_sum);
    return true;
  } catch (const std::exception& e) {
    // A column that cannot be drawn is no error for the user: the reason goes to the debug log and
    // old figures are hidden.
    log_manager_glbl().get_logger().debug(QStringLiteral("Cannot show histogram: ") + QString::fromUtf8(e.what()));
    _hide_col_stats();
    return false;
  }
}

QString WSTab::status_bar_stats_text(qint64 total_rows, double mean, double std_var, const QString& exact_sum) const {
  const auto text = [this](const QVariant& v) { return number_format_util.format_number(v).toString(); };
  // Without an exact sum it is worked out from count and mean: 4 values with a mean of 2.5 give
  // 10. An exact sum is already text and does not pass through format_number(), so only its point
  // is exchanged for the user's decimal sign, in a copy because replace() changes the string it is
  // called on.
  const QString sum = exact_sum.isEmpty()
                          ? text(static_cast<double>(total_rows) * mean)
                          : QString(exact_sum).replace(QLatin1Char('.'), number_format_util.decimal_point);
  return QStringLiteral(" Count: ") + text(total_rows) + QStringLiteral("   |   Sum: ") + sum +
         QStringLiteral("   |   Std Dev: ") + text(std_var) + QStringLiteral(" ");
}

void WSTab::_display_status_bar_stats(qint64 total_rows, double mean, double std_var, qint64 infinite,
                                      const QString& exact_sum) {
  QString bar = status_bar_stats_text(total_rows, mean, std_var, exact_sum);
  // Infinite values are mentioned only when there are some; the note says how many were left out
  // of the figures.
  if (infinite > 0)
    bar += QStringLiteral("  (%1) ").arg(
        finite_figures_note({infinite_left_out(infinite, {}, number_format_util.format_number(infinite).toString())}));
  notifier().show_status_bar2(bar);
}

void WSTab::on_quick_stats() {
  if (!ws_ready_check()) return;
  auto* job = new QuickStatThread(mainwnd(), wsm(), QStringLiteral("Quick stat generated"),
                                  QStringLiteral("Could not generate quick stat"));
  core->start_ws_job(job, [this](TVXThread* t) { _quick_stat_finished(static_cast<QuickStatThread*>(t)); });
}

// Checks the dialog's texts before building the job. An untouched field still holds its
// placeholder, which must not be taken for a column name.
void WSTab::on_quick_pivot() {
  if (!ws_ready_check()) return;
  const QStringList selected = get_selected_columns(false);
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  const QStringList all_columns = df->columns();
  const auto texts =
      WSDataOpDialogs::get().quick_pivot(mainwnd(), all_columns, ws_steps::numeric_columns(*df), selected);
  if (!texts) return;
  if (ws_steps::shows_placeholder(texts->summary_column)) {
    notifier().popup_error(QStringLiteral("Please select summary column to calculate the summary for"));
    return;
  }
  // The column label is optional: a placeholder leaves it unset, and the pivot is made without
  // one.
  std::optional<QString> column_name;
  if (!ws_steps::shows_placeholder(texts->column_label)) column_name = texts->column_label;
  // The first level must be a real column. Placeholders in later levels are just dropped, so
  // Region, placeholder, Year groups by Region and Year.
  if (texts->group_by.isEmpty() || ws_steps::shows_placeholder(texts->group_by.first())) {
    notifier().popup_error(QStringLiteral("Please select at least one column to group by"));
    return;
  }
  QStringList index_columns;
  for (const QString& level : texts->group_by)
    if (!ws_steps::shows_placeholder(level)) index_columns << level;
  auto* job =
      new QuickPivotThread(mainwnd(), wsm(), texts->summary_column, index_columns, column_name, texts->summary_method,
                           QStringLiteral("Quick pivot generated"), QStringLiteral("Could not generate quick pivot"));
  core->start_ws_job(job, [this](TVXThread* t) { _quick_pivot_finished(static_cast<QuickPivotThread*>(t)); });
}

void WSTab::_quick_stat_finished(QuickStatThread* quick_stat_thread) {
  notifier().notify_thread_result(quick_stat_thread);
  if (!quick_stat_thread->success()) return;
  // The result opens as a table of its own, named after this tab. Its note goes to the new tab's
  // activity and, when there is one, to the status bar as well.
  session_state().signal_hub->on_open_tab(table_tab_opening(
      quick_stat_thread->quick_stat_df, tab_name() + QStringLiteral(" stats"), quick_stat_thread->note));
  if (!quick_stat_thread->note.isEmpty()) notifier().show_status_bar2(quick_stat_thread->note);
}

void WSTab::_quick_pivot_finished(QuickPivotThread* quick_pivot_thread) {
  notifier().notify_thread_result(quick_pivot_thread);
  if (!quick_pivot_thread->success()) return;
  // A pivot without a summary opens with an empty activity line.
  session_state().signal_hub->on_open_tab(
      table_tab_opening(quick_pivot_thread->quick_pivot_df, tab_name() + QStringLiteral(" pivot"),
                        quick_pivot_thread->quick_pivot_summary.value_or(QString())));
}

// Requests a profile, which needs a node. Without one the user is offered an upload, and this
// method is run again from the top once that has been done, repeating the checks and now finding
// the node.
void WSTab::on_profile() {
  if (!ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  if (!core->node()) {
    if (ask_for_uploading_file_to_cloud_node())
      start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD, [](WSTab& t) { t.on_profile(); });
    return;
  }
  // Asked before the job is built, since the answer is one of its arguments.
  const bool compare = _profile_compare_to_original();
  // The request does not make the worksheet busy.
  auto* job = new CreateProfileThread(mainwnd(), wsm(), tab_name(), CreateProfileThread::profile_title_for(tab_name()),
                                      compare, QStringLiteral("Started creating advanced profile generated"),
                                      QStringLiteral("Could not generate advanced profile"));
  // Started directly on the thread manager and not through start_ws_job(), so the user can go on
  // working in the worksheet.
  thread_manager->start_thread(
      job, [this](TVXThread* t) { _start_creating_profile_thread_finished(static_cast<CreateProfileThread*>(t)); });
}

bool WSTab::_profile_compare_to_original() {
  const auto ws = wsm()->ws();
  // Unless a step changes the data, the current and original states are the same and a comparison
  // would show nothing, so the question is not asked.
  if (!ws || !ws_steps::steps_change_data(ws->step_list())) return false;
  const auto answer = alert_box->question(
      QStringLiteral("Would you like to compare the current data with the original state while creating the "
                     "profile?\n\nOnly compare if required since this operation takes longer to perform."),
      {}, QStringLiteral("Compare to Original?"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  // Any answer but Yes means no comparison, and No is the preselected button.
  return answer == alert_box->Yes;
}

// The profile request never made the worksheet busy, so readiness is left alone.
void WSTab::_start_creating_profile_thread_finished(CreateProfileThread* create_profile_thread) {
  notifier().notify_thread_result(create_profile_thread);
  // Read once, when the job ends, so the log entry and the new tab carry the same name even if the
  // tab was renamed meanwhile.
  const QString name = tab_name();
  if (!create_profile_thread->success()) {
    wsm()->add_sys_log_err(QStringLiteral("Could not create ") + name + QStringLiteral(" profile"));
    return;
  }
  wsm()->add_sys_log_success(QStringLiteral("Creating ") + name + QStringLiteral(" profile"));
  // Success means that the creation has begun, as the log text says. The new tab gets the node and
  // the profile's identifier to find it by; a failure is logged and opens no tab.
  on_create_profiling_tab(*session_state().signal_hub, core->node(), name + QStringLiteral(" profile"),
                          create_profile_thread->profile_uuid);
}
