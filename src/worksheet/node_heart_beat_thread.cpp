#include "worksheet/node_heart_beat_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/heart_beat_request.h"

NodeHeartBeatThread::NodeHeartBeatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void NodeHeartBeatThread::_run() {
  auto response = wsm->api_manager().get_response(tavrixcore::HeartBeatRequest(), wsm->webs_client());
  op_result = response->op_result;
  // An unanswered heartbeat may mean a restarted service or a process that ended: the service tells which.
  if (!op_result.success && !tavrixcore::APIManager::is_worker_process_gone(op_result)) {
    const tavrixcore::OPResult checked = wsm->api_manager().check_worker_process(wsm->webs_client());
    if (tavrixcore::APIManager::is_worker_process_gone(checked)) op_result = checked;
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_node_heart_beat_thread.cpp"
