#include "worksheet/node_heart_beat_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/heart_beat_request.h"

NodeHeartBeatThread::NodeHeartBeatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void NodeHeartBeatThread::_run() {
  auto response = wsm->api_manager().get_response(tavrixcore::HeartBeatRequest(), wsm->webs_client());
  op_result = response->op_result;
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_node_heart_beat_thread.cpp"
