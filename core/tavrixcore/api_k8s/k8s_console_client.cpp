#include "tavrixcore/api_k8s/k8s_console_client.h"

#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

K8sConsoleClient::K8sConsoleClient(std::shared_ptr<K8sRegion> region) : region_(std::move(region)) {
  if (!region_) throw InvalidInputError(QStringLiteral("A console client needs a service region"));
  const auto config = region_->k8s_config();
  token_manager_ =
      std::make_unique<K8sTokenManager>(config ? config->host_url() : QString(), config ? config->email() : QString());
  if (config) token_manager_->set_refresh_token(config->refresh_token());
}

K8sConsoleClient::~K8sConsoleClient() = default;

QString K8sConsoleClient::host_url() const { return token_manager_->host_url(); }

OPResult K8sConsoleClient::not_available() {
  return OPResult::fail(QStringLiteral("The Kubernetes-hosted service is not available in this build yet"), {},
                        OPResultErrorCode::NOT_SUPPORTED);
}

ServiceAnswer K8sConsoleClient::call(const QByteArray&, const QString&, const QJsonObject&, int) {
  ServiceAnswer a;
  a.status = 501;
  return a;
}

std::pair<ClusterDefinition, OPResult> K8sConsoleClient::get_cluster_definition() { return {{}, not_available()}; }
OPResult K8sConsoleClient::change_password(const QString&, const QString&, const QString&) { return not_available(); }
OPResult K8sConsoleClient::reset_password(const QString&, const std::optional<QString>&,
                                          const std::optional<QString>&) {
  return not_available();
}
std::optional<QMap<QString, QString>> K8sConsoleClient::get_console_browser_session_cookies() { return {}; }
std::pair<QList<WorkflowService>, OPResult> K8sConsoleClient::get_workflow_services() { return {{}, not_available()}; }
std::pair<QList<ExperimentService>, OPResult> K8sConsoleClient::get_experiment_services() {
  return {{}, not_available()};
}
std::pair<QList<ModelPrefix>, OPResult> K8sConsoleClient::get_model_prefixes(bool) { return {{}, not_available()}; }
std::pair<QList<ModelMeta>, OPResult> K8sConsoleClient::get_models(const QString&) { return {{}, not_available()}; }
std::pair<ModelMeta, OPResult> K8sConsoleClient::get_model_by_id(qint64) { return {{}, not_available()}; }
std::pair<qint64, OPResult> K8sConsoleClient::create_model(const QString&, const QString&) {
  return {0, not_available()};
}
std::pair<ModelMetaVersion, OPResult> K8sConsoleClient::create_model_meta_version(qint64, const QString&) {
  return {{}, not_available()};
}
OPResult K8sConsoleClient::publish_model_meta_version(qint64) { return not_available(); }
std::pair<QList<ModelDeployment>, OPResult> K8sConsoleClient::get_model_deployments() { return {{}, not_available()}; }
std::pair<QString, OPResult> K8sConsoleClient::get_model_token(qint64, bool) { return {QString(), not_available()}; }
std::pair<QString, OPResult> K8sConsoleClient::gpt_get_code(const QString&, const QString&, const QString&) {
  return {QString(), not_available()};
}
std::pair<QList<CloudInstanceTypeDef>, OPResult> K8sConsoleClient::list_instance_types() {
  return {{}, not_available()};
}
std::pair<QList<InstanceTemplate>, OPResult> K8sConsoleClient::list_instance_templates() {
  return {{}, not_available()};
}
std::pair<QList<K8sNodeRecord>, OPResult> K8sConsoleClient::list_nodes() { return {{}, not_available()}; }
std::pair<K8sNodeRecord, OPResult> K8sConsoleClient::get_node(const QString&) { return {{}, not_available()}; }
std::pair<K8sNodeRecord, OPResult> K8sConsoleClient::launch_node(const K8sLaunchRequest&) {
  return {{}, not_available()};
}
OPResult K8sConsoleClient::start_node(const QString&) { return not_available(); }
OPResult K8sConsoleClient::reboot_node(const QString&) { return not_available(); }
OPResult K8sConsoleClient::reset_node(const QString&) { return not_available(); }
OPResult K8sConsoleClient::terminate_node(const QString&) { return not_available(); }
OPResult K8sConsoleClient::replicate_node(const QString&, const QString&) { return not_available(); }
std::pair<QString, OPResult> K8sConsoleClient::view_node_logs(const QString&, std::optional<int>) {
  return {QString(), not_available()};
}
std::pair<K8sWorkerToken, OPResult> K8sConsoleClient::get_node_token(const QString&) { return {{}, not_available()}; }
std::pair<QList<K8sConnectionRecord>, OPResult> K8sConsoleClient::list_connections() { return {{}, not_available()}; }
std::pair<K8sConnectionRecord, OPResult> K8sConsoleClient::get_connection(const QString&) {
  return {{}, not_available()};
}
std::pair<QString, OPResult> K8sConsoleClient::create_connection(const K8sConnectionRecord&) {
  return {QString(), not_available()};
}
OPResult K8sConsoleClient::update_connection(const K8sConnectionRecord&) { return not_available(); }
OPResult K8sConsoleClient::delete_connection(const QString&) { return not_available(); }

}  // namespace tavrixcore
