#include "worksheet/get_df_thread.h"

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
  op_result = tavrixcore::OPResult::fail(QStringLiteral("Data can only be fetched from a Cloud Worker"), {},
                                         tavrixcore::OPResultErrorCode::NOT_SUPPORTED);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_df_thread.cpp"
