/*
 * Sends one model build request to the worksheet's Cloud Worker and stores the answer in the
 * thread's own fields. _run first confirms that the worker is still there and ready, then asks,
 * then either takes over the new configuration, log and log position or explains the failure.
 * get_last_summary_log_msg reads the same model_config, so its text follows the latest accepted
 * answer.
 */
#include "worksheet/create_and_check_model_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

CreateAndCheckModelThread::CreateAndCheckModelThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                                     std::shared_ptr<tavrixcore::ModelConfig> model_config_in,
                                                     bool status_check_in, const QString& success_msg,
                                                     const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      model_config(std::move(model_config_in)),
      status_check(status_check_in) {}

QString CreateAndCheckModelThread::inactive_message(const QString& node_name) {
  return QStringLiteral("Cloud Worker %1 is no longer active. The model build cannot be followed.").arg(node_name);
}

QString CreateAndCheckModelThread::get_last_summary_log_msg() const {
  QString msg = QStringLiteral("Starting to build AI model");
  if (model_config && !model_config->summary.isEmpty()) {
    const QStringList lines = model_config->summary.split(QLatin1Char('\n'));
    if (!lines.isEmpty()) msg = lines.last();
  }
  // Cuts through the first " - ": in "12:30:05 - Training" it is found at 8, so the text from 11
  // on, "Training", remains. A line without the separator is kept whole.
  const qsizetype at = msg.indexOf(QStringLiteral(" - "));
  if (!msg.isEmpty() && at >= 0) msg = msg.mid(at + 3);
  return msg;
}

void CreateAndCheckModelThread::_run() {
  using namespace tavrixcore;
  const auto node = wsm->node();
  // Looks the worker up again by instance id and region instead of relying on the worksheet's own
  // node object. A worksheet without a node gives null and takes the same failure path.
  const auto current =
      node ? wsm->api_manager().cloud_manager().find_node_by_instance_id(node->instance_id(), node->region()) : nullptr;
  if (!current || !current->ready()) {
    // A worker that is gone is a failure the user must see, never a started build.
    node_is_active = false;
    logger().info(QStringLiteral("Cloud Worker is no longer active. Will not check..."));
    op_result = OPResult::fail(inactive_message(node ? node->name() : QStringLiteral("(none)")), {},
                               OPResultErrorCode::NOT_FOUND);
    return;
  }
  CreateModelRequest request(model_config, status_check, last_reported_log_byte);
  request.abort = abort;
  const auto answer = wsm->api_manager().ask(request, wsm->webs_client());
  // The fields are replaced only when the answer is a success and brings a configuration;
  // otherwise model_config, build_log and the log position keep their values.
  if (answer->op_result.success && answer->model_config) {
    model_config = answer->model_config;
    op_result = answer->op_result;
    build_log = answer->current_log;
    // An answer without a positive position must not rewind the log: after 4096, an answer of 0
    // leaves 4096 in place.
    if (answer->last_reported_log_byte > 0) last_reported_log_byte = answer->last_reported_log_byte;
    return;
  }
  // A connection lost with the worksheet's process reads as that loss.
  op_result = wsm->api_manager().explain_failure(answer->op_result, wsm->webs_client());
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_create_and_check_model_thread.cpp"
