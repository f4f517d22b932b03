/*
 * Builds a registration request from the model build's folder, sends it through the worksheet's
 * API manager and keeps the answer in op_result.
 */
#include "worksheet/register_model_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/register_model_request.h"

RegisterModelThread::RegisterModelThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         std::shared_ptr<tavrixcore::ModelConfig> model_config_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)), model_config(std::move(model_config_in)) {
  // Marks the job as one that writes, so that shut-down does not cut the registration short.
  set_writes_data(true);
}

void RegisterModelThread::_run() {
  const tavrixcore::RegisterModelRequest request(model_config->model_dir);
  op_result = wsm->api_manager().get_op_result(request, wsm->webs_client());
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_register_model_thread.cpp"
