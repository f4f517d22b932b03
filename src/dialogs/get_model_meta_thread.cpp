/*
 * Sends one request for a model's metadata through the worksheet manager and unpacks the answer
 * into the thread's result fields. Check op_result first: the configuration and worksheet are
 * filled in only after a success.
 */
#include "dialogs/get_model_meta_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"

GetModelMetaThread::GetModelMetaThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                       std::optional<QString> model_uri_in, std::optional<QString> model_json_path_in,
                                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      model_uri(std::move(model_uri_in)),
      model_json_path(std::move(model_json_path_in)) {}

void GetModelMetaThread::_run() {
  using namespace tavrixcore;
  const GetModelMetaRequest request(model_uri, model_json_path);
  const auto answer = wsm->api_manager().ask(request, wsm->webs_client());
  op_result = answer->op_result;
  // A failed answer leaves both result fields as they were.
  if (!op_result.success) return;
  // Missing and empty configuration text are treated alike: model_conf is not set.
  if (answer->model_config_json && !answer->model_config_json->isEmpty())
    model_conf = ModelConfig::from_json(*answer->model_config_json);
  // Only changes the string type; nothing is decoded here.
  if (answer->prepare_ws_b64) prepare_ws_binary = answer->prepare_ws_b64->toUtf8();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_model_meta_thread.cpp"
