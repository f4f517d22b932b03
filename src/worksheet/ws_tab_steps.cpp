// The step pipeline as the tab drives it (runs, results, the untrusted-code question) and the Steps command:
// the steps dialog over the worksheet's steps, and what its OK hands back.

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

bool WSTab::_run_step(const Step& step, bool is_undo_redo, const QString& success_msg) {
  return core->_run_step(step, is_undo_redo, success_msg);
}

bool WSTab::_run_step_list(const QList<Step>& step_list, bool is_undo_redo, bool reset_steps, bool trigger_auto_save,
                           const QString& success_msg) {
  return core->_run_step_list(step_list, is_undo_redo, reset_steps, trigger_auto_save, success_msg);
}

void WSTab::_run_step_finished(StepThread* job) {
  if (state() == TabState::DELETED) return;
  _update_tab();
  _display_step_op_result(job->op_result_list);
}

void WSTab::_display_step_op_result(const std::optional<QList<OPResult>>& op_result_list) {
  if (!op_result_list) return;
  if (op_result_list->size() == 1) {
    OPResult r = op_result_list->first();
    notifier().notify_op_result(&r, {.log_errors = true, .log_context = QStringLiteral("Run steps")});
    return;
  }
  QString summary, details;
  for (const auto& r : *op_result_list) {
    if (r.success) continue;
    summary += QStringLiteral("- ") + r.msg + QStringLiteral("\n");
    details += r.msg + QStringLiteral("\n") + r.details + QStringLiteral("\n\n");
  }
  if (!summary.isEmpty()) {
    notifier().popup_error(
        QStringLiteral("Some of the steps failed. \n\nPlease see details below, or check activity log for additional "
                       "info."),
        summary);
    logger().warning(QStringLiteral("Step(s) failed: ") + details);
  } else {
    notifier().show_status_bar(QStringLiteral("Steps completed successfully"));
  }
}

void WSTab::_on_untrusted_code_question(const QString& msg) {
  std::optional<QMessageBox::StandardButton> answer;
  if (alert_box)
    answer = alert_box->question(msg, {}, QStringLiteral("Run code from this worksheet?"), std::nullopt,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  core->set_untrusted_code_answer(answer && *answer == QMessageBox::Yes);
}

void WSTab::on_steps() {
  if (!_ws_ready_check()) return;
  const QList<Step> steps = wsm()->ws() ? wsm()->ws()->step_list() : QList<Step>{};
  WSReviewDialogs::get().step_list(mainwnd(), steps, tab_id,
                                   [this](const StepsReview& review) { _on_step_list_dialog_ok(review); });
}

void WSTab::_on_step_list_dialog_ok(const StepsReview& dialog) {
  if (dialog.load_step_changed) {
    SamplingSettings settings = sampling_settings();
    if (dialog.sampling_settings && *dialog.sampling_settings != settings) settings = *dialog.sampling_settings;
    const ConnConfPtr conn_conf =
        dialog.updated_step_list.first().step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    _start_reconfigure_worksheet_thread(conn_conf, settings, dialog.load_step_new_node,
                                        dialog.updated_step_list.mid(1));
    return;
  }
  if (!dialog.change_made) return;
  QList<Step> steps;
  for (const Step& step : dialog.updated_step_list)
    if (!StepType_is_load_step(step.step_type)) steps << step;
  wsm()->add_sys_log_success(QStringLiteral("Steps changed, applying new steps again"));
  _run_step_list(steps, false, true);
}
