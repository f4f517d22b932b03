/*
 * Fetches a data frame through the worksheet's API manager and installs it in the worksheet
 * manager, leaving the outcome in op_result.
 */
#include "worksheet/get_df_thread.h"

#include "tavrixcore/api_manager/api_manager.h"

GetDFThread::GetDFThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                         std::optional<bool> prev_req_had_node_only_step_in, std::optional<qint64> sample_size_app_in,
                         std::optional<QString> sampling_method_in, const QString& success_msg,
                         const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      prev_req_had_node_only_step(prev_req_had_node_only_step_in),
      sample_size_app(sample_size_app_in),
      sampling_method(std::move(sampling_method_in)) {}

void GetDFThread::_run() {
  auto [df, result] =
      wsm->api_manager().get_df(wsm->webs_client(), tavrixcore::GetDFRequest(sampling_method, sample_size_app));
  // The explained result, not the raw one, decides whether the frame is installed.
  op_result = wsm->api_manager().explain_failure(result, wsm->webs_client());
  // A success that brings no frame also leaves the worksheet's present data in place.
  if (op_result.success && df) wsm->update_df(df);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_df_thread.cpp"
