#include "worksheet/clean_up_thread.h"

CleanUpThread::CleanUpThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& success_msg,
                             const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void CleanUpThread::_run() {
  if (!wsm || !wsm->webs_client() || wsm->worker_uuid().isEmpty()) return;  // no worker process
  op_result = tavrixcore::OPResult::fail(QStringLiteral("Cloud Workers are not available in this build"), {},
                                         tavrixcore::OPResultErrorCode::NOT_SUPPORTED);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_clean_up_thread.cpp"
