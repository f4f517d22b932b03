// The Steps command: the steps dialog over the worksheet's steps, and what its OK hands back.
#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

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
