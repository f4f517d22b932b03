// The step pipeline as the tab drives it (runs, results, the untrusted-code question) and the Steps command:
// the steps dialog over the worksheet's steps, and what its OK hands back.

#include <QTimer>
#include <algorithm>
#include <functional>

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/step_builders.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_worker_link.h"

using namespace tavrixcore;

// True means that core took the step on. The filter and formula runs below note a retry only on
// true, so a refused step leaves no note behind.
bool WSTab::run_step(const Step& step, bool is_undo_redo, const QString& success_msg) {
  return core->run_step(step, is_undo_redo, success_msg);
}

bool WSTab::_run_step_list(const QList<Step>& step_list, bool is_undo_redo, bool reset_steps, bool trigger_auto_save,
                           const QString& success_msg) {
  return core->run_step_list(step_list, is_undo_redo, reset_steps, trigger_auto_save, success_msg);
}

// Handles the end of a job in a fixed order: a deleted tab is left alone, the tab is updated, and
// then just one of three outcomes is shown: the stop note, the reopened dialog or the ordinary
// result. The update comes before the stop check because a stopped job may still have applied some
// steps.
void WSTab::_run_step_finished(StepThread* job) {
  if (state() == TabState::DELETED) return;
  _update_tab();
  if (job->stop_requested()) {
    // A stop the user asked for is no failure: one note, and the steps that ran before it stay.
    notifier().show_status_bar(WSTabCore::STEPS_STOPPED_MSG);
    return;
  }
  // A true return means the reopened dialog will show the error itself, so the ordinary report is
  // skipped and the user doesn't see the failure twice.
  if (_reopen_failed_dialog(job)) return;
  _display_step_op_result(job->op_result_list);
}

// Runs a filter typed by the user and, if it started on a worksheet manager without a node, notes
// its text. _reopen_failed_dialog uses that note to offer the same text again should the step
// fail.
void WSTab::_run_filter_text(const QString& filter_text) {
  const bool local = !wsm()->node();
  if (run_step(ws_steps::filter_step(filter_text)) && local) _step_retry = StepRetry{true, filter_text, {}};
}

// Works as _run_filter_text does, but the note also holds the new column name, which the reopened
// dialog needs. The code list isn't noted, since that dialog hands back its own.
void WSTab::_run_formula(const QString& new_column_name, const QString& formula_text,
                         const QStringList& udf_code_list) {
  const bool local = !wsm()->node();
  if (run_step(ws_steps::formula_step(new_column_name, formula_text, udf_code_list)) && local)
    _step_retry = StepRetry{false, formula_text, new_column_name};
}

// Decides whether a failed job came from the noted filter or formula and, if so, schedules the
// matching dialog with the old text and the error message. Returns false when the caller should
// report the result in the ordinary way.
bool WSTab::_reopen_failed_dialog(const StepThread* job) {
  // Taking the note also clears it, so one note reopens a dialog at most once, whatever the checks
  // below decide.
  const std::optional<StepRetry> retry = std::exchange(_step_retry, std::nullopt);
  if (!retry || !job->op_result_list || job->op_result_list->size() != 1 || job->step_list.size() != 1) return false;
  const OPResult& result = job->op_result_list->first();
  // A cancelled step isn't a mistake in the text, so it gets no second dialog.
  if (result.success || result.error_code == OPResultErrorCode::CANCELLED) return false;
  const Step& step = job->step_list.first();
  const StepParam param = retry->is_filter ? StepParam::FILTER_EXPRESSION : StepParam::FORMULA_EXPRESSION;
  // A stopped job returns before the note is taken, so a note can outlive its own run. The step
  // must therefore match it in type, in text and, for a formula, in column name.
  if (step.step_type != (retry->is_filter ? StepType::RUN_FILTER : StepType::RUN_FORMULA) ||
      step.step_params.value_or(param, QString()).toString() != retry->text ||
      (!retry->is_filter &&
       step.step_params.value_or(StepParam::NEW_COLUMN_NAME, QString()).toString() != retry->new_column_name))
    return false;
  // Logged here because returning true bypasses _display_step_op_result, which does the logging
  // otherwise.
  logger().error(QStringLiteral("Run steps: ") + result.msg + QLatin1Char('\n') + result.details);
  // Opened once the job has left the tab, so that the dialog's OK can run the step again.
  const DialogRetry again{retry->text, result.msg};
  // The lambda holds copies, as the local note is gone when it runs. With the tab as context
  // object, Qt drops the call if the tab is destroyed first; the state check covers a tab that is
  // marked deleted but still exists.
  QTimer::singleShot(0, this, [this, again, is_filter = retry->is_filter, name = retry->new_column_name] {
    if (state() == TabState::DELETED) return;
    if (is_filter) {
      const auto ws = wsm()->ws();
      const auto df = ws ? ws->df() : nullptr;
      if (!df) return;
      const auto text =
          WSDataOpDialogs::get().filter_again(mainwnd(), std::bind_front(&WSTab::unique_value_provider, this),
                                              df->columns(), df->value_type_names(), again);
      // Cancelling or clearing the text ends the retries. Otherwise the run notes itself anew, so
      // another failure opens the dialog again.
      if (text && !text->isEmpty()) _run_filter_text(*text);
      return;
    }
    const auto choice = WSDataOpDialogs::get().formula_again(mainwnd(), wsm(), name, again);
    if (choice) _run_formula(choice->new_column_name, choice->formula_text, choice->used_udf_code_list);
  });
  return true;
}

// Reports a single result through the notifier and merges several into one popup. No list at all
// shows nothing, while an empty list falls through to the success message.
void WSTab::_display_step_op_result(const std::optional<QList<OPResult>>& op_result_list) {
  if (!op_result_list) return;
  if (op_result_list->size() == 1) {
    // The notifier is given a pointer to a local copy, since the list itself is const here.
    OPResult r = op_result_list->first();
    notifier().notify_op_result(&r, {.log_errors = true, .log_context = QStringLiteral("Run steps")});
    return;
  }
  QString summary, details;
  // With results ok, "A" failed and "B" failed, the summary becomes "- A" and "- B" on separate
  // lines and the popup leads with "A". Each failure adds at least its dash, so a non-empty
  // summary guarantees that the search below finds one.
  for (const auto& r : *op_result_list) {
    if (r.success) continue;
    summary += QStringLiteral("- ") + r.msg + QStringLiteral("\n");
    details += r.msg + QStringLiteral("\n") + r.details + QStringLiteral("\n\n");
  }
  if (!summary.isEmpty()) {
    // The first failure's cause leads; every failure is listed in the details.
    const auto first_failed =
        std::find_if(op_result_list->begin(), op_result_list->end(), [](const OPResult& r) { return !r.success; });
    notifier().popup_error(
        first_failed->msg + QStringLiteral("\n\nSome of the steps failed. \n\nPlease see details below, or check "
                                           "activity log for additional info."),
        summary, {}, {}, first_failed->user_error);
    logger().warning(QStringLiteral("Step(s) failed: ") + details);
  } else {
    notifier().show_status_bar(QStringLiteral("Steps completed successfully"));
  }
}

// Core gets an answer on every path. Without an alert box, or with any reply but Yes, the answer
// is no.
void WSTab::_on_untrusted_code_question(const QString& msg) {
  std::optional<QMessageBox::StandardButton> answer;
  if (alert_box)
    answer = alert_box->question(msg, {}, QStringLiteral("Run code from this worksheet?"), std::nullopt,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  core->set_untrusted_code_answer(answer && *answer == QMessageBox::Yes);
}

void WSTab::on_steps() {
  if (!ws_ready_check()) return;
  // Without a worksheet the dialog still opens, with an empty list.
  QList<Step> steps = wsm()->ws() ? wsm()->ws()->step_list() : QList<Step>{};
  // A rebuilt worksheet whose replay was refused shows every recorded step, not only those the worker applied.
  if (core->pending_replay() && !steps.isEmpty() && StepType_is_load_step(steps.first().step_type))
    steps = QList<Step>{steps.first()} + *core->pending_replay();
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const StepColumns columns{df ? df->columns() : QStringList(), df ? df->value_type_names() : QStringList()};
  WSReviewDialogs::get().step_list(mainwnd(), steps, tab_id, columns,
                                   [this](const StepsReview& review) { _on_step_list_dialog_ok(review); });
}

// A changed load step goes to the worker link, which reconfigures the worksheet; any other change
// reruns the steps here.
void WSTab::_on_step_list_dialog_ok(const StepsReview& dialog) {
  if (dialog.load_step_changed) {
    SamplingSettings settings = sampling_settings();
    if (dialog.sampling_settings && *dialog.sampling_settings != settings) settings = *dialog.sampling_settings;
    // Relies on the load step being first in a non-empty list. The steps after it are passed
    // separately through mid(1), so load, filter, formula passes on filter, formula.
    const ConnConfPtr conn_conf =
        dialog.updated_step_list.first().step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    _worker_link->_start_reconfigure_worksheet_thread(conn_conf, settings, dialog.load_step_new_node,
                                                      dialog.updated_step_list.mid(1));
    return;
  }
  if (!dialog.change_made) return;
  // Load steps are left out because on_steps puts the load step in front of a pending replay
  // itself; keeping it in the list would show it twice.
  QList<Step> steps;
  for (const Step& step : dialog.updated_step_list)
    if (!StepType_is_load_step(step.step_type)) steps << step;
  wsm()->add_sys_log_success(QStringLiteral("Steps changed, applying new steps again"));
  // The changed list is the one a refused replay keeps now.
  if (core->pending_replay()) core->set_pending_replay(steps);
  _run_step_list(steps, false, true);
}
