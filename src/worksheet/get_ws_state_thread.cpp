#include "worksheet/get_ws_state_thread.h"

#include "foundation/app_def.h"

namespace {
const QString NO_WORKER_STATE = QStringLiteral("Worksheet state is only available from a Cloud Worker");
}

GetWSStateThread::GetWSStateThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, bool wait_until_free_in,
                                   std::optional<bool> prev_req_had_node_only_step_in, bool refresh_df_when_ready_in,
                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      wait_until_free(wait_until_free_in),
      prev_req_had_node_only_step(prev_req_had_node_only_step_in),
      refresh_df_when_ready(refresh_df_when_ready_in) {}

void GetWSStateThread::_refresh_node_ws_state() {
  // No worker connection exists in this build, so there is no state to ask for.
  const bool has_worker = wsm && wsm->node() && wsm->webs_client();
  if (!has_worker) {
    op_result = tavrixcore::OPResult::fail(NO_WORKER_STATE, {}, tavrixcore::OPResultErrorCode::NOT_SUPPORTED);
    return;
  }
  op_result = tavrixcore::OPResult::fail(QStringLiteral("Cloud Workers are not available in this build"), {},
                                         tavrixcore::OPResultErrorCode::NOT_SUPPORTED);
}

void GetWSStateThread::_run() {
  while (!interruption_requested()) {
    _refresh_node_ws_state();
    if (!op_result.success) return;
    if (node_ws_is_busy != true || !wait_until_free) return;
    QThread::msleep(AppDef::SLEEP_TO_RECHECK_NODE_WS_IS_NOT_BUSY_MSEC);
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_ws_state_thread.cpp"
