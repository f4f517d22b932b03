#include "tavrixcore/api_k8s/k8s_console_client.h"

#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

K8sConsoleClient::K8sConsoleClient(std::shared_ptr<K8sRegion> region) : region_(std::move(region)) {
  if (!region_) throw InvalidInputError(QStringLiteral("A console client needs a service region"));
  const auto config = region_->k8s_config();
  token_manager_ =
      std::make_unique<K8sTokenManager>(config ? config->host_url() : QString(), config ? config->email() : QString());
  if (config) token_manager_->set_refresh_token(config->refresh_token());
}

K8sConsoleClient::~K8sConsoleClient() = default;

OPResult K8sConsoleClient::not_available() {
  return OPResult::fail(QStringLiteral("The Kubernetes-hosted service is not available in this build yet"), {},
                        OPResultErrorCode::NOT_SUPPORTED);
}

std::pair<ClusterDefinition, OPResult> K8sConsoleClient::get_cluster_definition() {
  return {ClusterDefinition(), not_available()};
}

std::pair<QString, OPResult> K8sConsoleClient::get_model_token(qint64, bool) { return {QString(), not_available()}; }

std::pair<QList<WorkflowService>, OPResult> K8sConsoleClient::get_workflow_services() {
  return {QList<WorkflowService>(), not_available()};
}

}  // namespace tavrixcore
