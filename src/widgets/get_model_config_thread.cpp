/*
 * Fetches a model's configuration in two steps that depend on each other: the region's console
 * client yields an access token, and the model client then uses it to ask the region's host for
 * the configuration. The constructor checks its inputs and builds both clients; _run leaves the
 * token, the configuration and op_result in members. A failed first step ends the run, so
 * op_result describes the last step reached.
 */
#include "widgets/get_model_config_thread.h"

#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_version_info.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

GetModelConfigThread::GetModelConfigThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                                           std::shared_ptr<tavrixcore::ModelMeta> model_meta,
                                           std::shared_ptr<tavrixcore::ModelVersionInfo> version_info,
                                           const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg.isEmpty() ? DEFAULT_ERROR_MSG : error_msg), region(std::move(region)) {
  // The check must read the member: the parameter of the same name was emptied by the move in the
  // initialiser list.
  if (!this->region) throw tavrixcore::InvalidInputError(QStringLiteral("A model configuration needs a region"));
  this->model_meta = std::move(model_meta);
  if (!this->model_meta) throw tavrixcore::InvalidInputError(QStringLiteral("A model configuration needs a model"));
  this->version_info = std::move(version_info);
  // Built after the checks, so the client receives a region that is not null.
  console_client = std::make_unique<tavrixcore::K8sConsoleClient>(this->region);
  model_client = std::make_unique<tavrixcore::ModelHostClient>();
}

GetModelConfigThread::~GetModelConfigThread() = default;

void GetModelConfigThread::_run() {
  auto [new_token, token_result] = console_client->get_model_token(model_meta->model_id, false);
  token = new_token;
  op_result = token_result;
  if (!op_result.success) {
    // A text supplied by the client wins; error_msg fills in when it is empty.
    if (op_result.msg.isEmpty()) op_result.msg = error_msg;
    return;
  }

  // An empty optional stands for no chosen version; otherwise the version is copied out of the
  // shared object.
  const std::optional<tavrixcore::ModelVersionInfo> version =
      version_info ? std::optional<tavrixcore::ModelVersionInfo>(*version_info) : std::nullopt;
  auto [conf, conf_result] = model_client->get_model_config(region->k8s_config()->host_url(), *token,
                                                            model_meta->model_prefix.prefix, model_meta->name, version);
  model_conf = conf;
  op_result = conf_result;
  if (!op_result.success && op_result.msg.isEmpty()) op_result.msg = error_msg;
  if (op_result.success && model_conf) logger().debug(QStringLiteral("Model_conf name: ") + model_conf->model_name);
}
