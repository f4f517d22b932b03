#include "worksheet/clean_up_thread.h"

#include "tavrixcore/api_manager/api_manager.h"

CleanUpThread::CleanUpThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& success_msg,
                             const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void CleanUpThread::_run() {
  if (!wsm || !wsm->webs_client() || wsm->worker_uuid().isEmpty()) return;  // no worker process
  // Only the worksheet's own worker process stops; the Cloud Worker keeps running.
  auto client = wsm->webs_client();
  op_result = wsm->api_manager().kill_worker(client->node(), client->worker_id(), wsm->worker_uuid());
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_clean_up_thread.cpp"
