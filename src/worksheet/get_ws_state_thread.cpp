#include "worksheet/get_ws_state_thread.h"

#include "foundation/app_def.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"

namespace {
constexpr int RECHECK_SLICE_MSEC = 100;
}  // namespace

GetWSStateThread::GetWSStateThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, bool wait_until_free_in,
                                   std::optional<bool> prev_req_had_node_only_step_in, bool refresh_df_when_ready_in,
                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      wait_until_free(wait_until_free_in),
      prev_req_had_node_only_step(prev_req_had_node_only_step_in),
      refresh_df_when_ready(refresh_df_when_ready_in) {}

void GetWSStateThread::_refresh_node_ws_state() {
  const auto state = wsm->api_manager().ask(tavrixcore::GetWSStateRequest(), wsm->webs_client());
  op_result = wsm->api_manager().explain_failure(state->op_result, wsm->webs_client());
  if (!op_result.success) return;
  node_ws_is_busy = state->busy;
  // A busy worker sends no steps: the worksheet keeps the ones it holds (a rebuild replays them).
  // The worker's columns of each step's result go with its steps: a code export sends them back.
  if (!state->busy)
    wsm->update_steps_with_columns(tavrixcore::WorksheetManager::get_steps_from_dict(state->step_dict_list),
                                   state->step_columns.value_or(QList<QJsonObject>()));
  if (state->async_op_issues_json_list) {
    for (const QString& issue : *state->async_op_issues_json_list)
      async_op_issue_list.append(tavrixcore::OPResult::from_json(issue));
  }
}

void GetWSStateThread::_run() {
  while (!interruption_requested()) {
    _refresh_node_ws_state();
    if (!op_result.success) return;
    if (node_ws_is_busy != true || !wait_until_free) return;
    // A stop is heard within a tenth of a second.
    for (int slept = 0; slept < AppDef::SLEEP_TO_RECHECK_NODE_WS_IS_NOT_BUSY_MSEC && !interruption_requested();
         slept += RECHECK_SLICE_MSEC)
      QThread::msleep(RECHECK_SLICE_MSEC);
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_ws_state_thread.cpp"
