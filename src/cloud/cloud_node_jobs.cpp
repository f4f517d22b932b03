#include "cloud/cloud_node_jobs.h"

#include <QThread>

#include "foundation/app_state.h"

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/additional_params.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

using namespace tavrixcore;

RefreshNodesThread::RefreshNodesThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                       std::shared_ptr<CloudAuth> cloud_auth_in, const QString& username_in,
                                       std::optional<QDateTime> auto_refresh_until_in,
                                       std::optional<int> initial_sleep_in, bool pop_up_error_in,
                                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      username(username_in),
      auto_refresh_until(std::move(auto_refresh_until_in)),
      initial_sleep(initial_sleep_in),
      pop_up_error(pop_up_error_in) {}

void RefreshNodesThread::_run() {
  if (region && region->is_aws() && !std::dynamic_pointer_cast<AWSCloudAuth>(cloud_auth)) {
    op_result = OPResult::fail(NO_AWS_ACCOUNT, {}, OPResultErrorCode::NOT_CONFIGURED);
    return;
  }
  if (initial_sleep && *initial_sleep > 0) {
    // Slept in short steps so that shut-down need not wait for the whole pause.
    for (int i = 0; i < *initial_sleep * 10; ++i) {
      raise_if_interrupted();
      QThread::msleep(100);
    }
  }
  op_result = api_manager_glbl().cloud_manager().refresh_node_list(region, cloud_auth, username);
}

GetInstanceTemplatesThread::GetInstanceTemplatesThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                                       std::shared_ptr<CloudAuth> cloud_auth_in, bool is_public_in,
                                                       bool popup_in, const QString& success_msg,
                                                       const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      is_public(is_public_in),
      popup(popup_in) {}

void GetInstanceTemplatesThread::_run() {
  const QString name = region ? region->name : QStringLiteral("none");
  logger().debug(QStringLiteral("Started CloudManager GetInstanceTemplatesThread. region : ") + name);
  auto [templates, templates_result] =
      api_manager_glbl().cloud_manager().list_current_instance_templates(region, cloud_auth, is_public);
  instance_templates = templates;
  auto [types, types_result] = api_manager_glbl().cloud_manager().list_instance_types(region);
  instance_types = types;
  // A failed template listing must not be hidden by a successful type listing.
  op_result = templates_result.success ? types_result : templates_result;
  logger().debug(QStringLiteral("Finished CloudManager GetInstanceTemplatesThread. region : ") + name +
                 QStringLiteral(". Loaded templates: ") + QString::number(instance_templates->size()));
}

RefreshK8sConfigThread::RefreshK8sConfigThread(QObject* parent, bool refresh_nodes_after_completed_in, bool popup_in)
    : TVXThread(parent), refresh_nodes_after_completed(refresh_nodes_after_completed_in), popup(popup_in) {}

RefreshK8sConfigThread::ClusterAnswer RefreshK8sConfigThread::_get_cluster_definition(
    const std::shared_ptr<K8sRegion>& region) {
  K8sConsoleClient client(region);
  auto [definition, result] = client.get_cluster_definition();
  return {definition, result, client.k8s_token_manager().refresh_token()};
}

void RefreshK8sConfigThread::_run() {
  const QList<std::shared_ptr<K8sRegion>> regions = CloudRegions::get_k8s_regions();
  if (regions.isEmpty()) return;
  std::optional<OPResult> first_failure;
  OPResult last;
  for (const auto& region : regions) {
    if (interruption_requested()) return;
    const auto config = region->k8s_config();
    if (!config) continue;
    // A copy: the regions' records are read on the user-interface thread meanwhile.
    auto refreshed = config->clone();
    ClusterAnswer answer;
    try {
      answer = _get_cluster_definition(region);
    } catch (const std::exception& e) {
      answer.result = OPResult::fail(QStringLiteral("Could not refresh the service configuration of ") + region->name,
                                     QString::fromUtf8(e.what()));
    }
    if (answer.result.success) {
      if (answer.refresh_token) refreshed->set_refresh_token(answer.refresh_token);
      refreshed->set_cluster_name(answer.definition.name);
      refreshed->set_region_name(answer.definition.region_name);
    } else {
      logger().warning(QStringLiteral("Could not refresh the service configuration of ") + config->host_url() +
                       QStringLiteral(": ") + answer.result.msg);
      if (!first_failure) first_failure = answer.result;
    }
    k8s_config_list.append(refreshed);
    last = answer.result;
  }
  op_result = first_failure ? *first_failure : last;
}

GetNextReadyNodeThread::GetNextReadyNodeThread(QObject* parent, std::shared_ptr<DefinedConnection> defined_conn_in,
                                               const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      defined_conn(std::move(defined_conn_in)),
      region(defined_conn ? defined_conn->region : nullptr) {}

void GetNextReadyNodeThread::_run() {
  // An AWS region is listed with the account the application works with, as the worker refreshes do.
  std::shared_ptr<CloudAuth> auth;
  QString username;
  if (region && region->is_aws()) {
    if (const auto conf = api_manager_glbl().cloud_manager().cloud_conf_manager().get_default_cloud_conf()) {
      auth = conf->cloud_auth();
      username = conf->user_name;
    }
  }
  const OPResult refreshed = api_manager_glbl().cloud_manager().refresh_node_list(region, auth, username);
  if (!refreshed.success) {
    op_result = refreshed;
    return;
  }
  const std::optional<QString> id = defined_conn ? defined_conn->node_instance_id : std::nullopt;
  if (id && !id->isEmpty())
    node = api_manager_glbl().cloud_manager().find_node_by_instance_id(*id, region);
  else
    node = api_manager_glbl().cloud_manager().get_ready_node_next_in_line(region);
}

LaunchNodeThread::LaunchNodeThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                   std::shared_ptr<CloudAuth> cloud_auth_in, CloudInstanceTypeDef instance_type_def_in,
                                   std::shared_ptr<CloudInstanceConfig> instance_config_in, const QString& username_in,
                                   bool wait_until_cloud_provider_ready_in, const QString& success_msg,
                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      instance_type_def(std::move(instance_type_def_in)),
      instance_config(std::move(instance_config_in)),
      username(username_in),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready_in) {}

void LaunchNodeThread::_run() {
  LaunchNodeArgs a;
  a.region = region;
  a.auth = cloud_auth;
  a.instance_type_def = instance_type_def;
  a.instance_config = instance_config;
  a.username = username;
  a.wait_until_cloud_provider_ready = wait_until_cloud_provider_ready;
  a.additional_params = AdditionalParams::create_default().to_dict();
  auto [launched, result] = api_manager_glbl().launch_node(a);
  node = launched;
  op_result = result;
}

WaitNodeUntilReadyThread::WaitNodeUntilReadyThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                                   const QString& instance_id_in,
                                                   std::shared_ptr<CloudAuth> cloud_auth_in, const QString& username_in,
                                                   const QString& node_name_in, std::optional<int> initial_wait_secs_in,
                                                   bool wait_until_cloud_provider_ready_in, const QString& success_msg,
                                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      instance_id(instance_id_in),
      cloud_auth(std::move(cloud_auth_in)),
      username(username_in),
      node_name(node_name_in),
      initial_wait_secs(initial_wait_secs_in),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready_in) {}

void WaitNodeUntilReadyThread::_run() {
  if (api_manager_glbl().wait_until_node_to_be_ready(region, cloud_auth, instance_id, username, initial_wait_secs,
                                                     wait_until_cloud_provider_ready))
    return;
  op_result = OPResult::fail(NOT_READY_MSG + node_name);
}

namespace {

void close_tunnels(const QString& instance_id) {
  if (auto tunnels = session_state_glbl().tcp_tunnel_manager) tunnels->disconnect_all_tcp_tunnels(instance_id);
}

}  // namespace

void StopNodeThread::_close_tunnels() { close_tunnels(instance_id); }

void TerminateNodeThread::_close_tunnels() { close_tunnels(instance_id); }

StartNodeThread::StartNodeThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                 std::shared_ptr<CloudAuth> cloud_auth_in, const QString& instance_id_in,
                                 const QString& user_name, const QString& node_name_in,
                                 bool wait_until_cloud_provider_ready_in, bool reboot_in, const QString& success_msg,
                                 const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      instance_id(instance_id_in),
      username(user_name),
      node_name(node_name_in),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready_in),
      reboot(reboot_in) {}

void StartNodeThread::_run() {
  // The core throws when the cloud refuses; the base reports that as a failure.
  api_manager_glbl().start_node(region, cloud_auth, instance_id, wait_until_cloud_provider_ready, reboot);
}

StopNodeThread::StopNodeThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                               std::shared_ptr<CloudAuth> cloud_auth_in, const QString& instance_id_in,
                               const QString& username_in, const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      instance_id(instance_id_in),
      username(username_in) {}

void StopNodeThread::_run() {
  const QString failed = QStringLiteral("Error occurred while stopping Cloud Worker");
  run_logging_failure(failed, [&] {
    _close_tunnels();
    api_manager_glbl().stop_node(region, cloud_auth, instance_id);
    op_result = OPResult::ok();
    logger().debug(QStringLiteral("Stopped Cloud Worker successfully"));
  });
}

TerminateNodeThread::TerminateNodeThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                         std::shared_ptr<CloudAuth> cloud_auth_in, const QString& instance_id_in,
                                         const QString& username_in, const QString& stop_reason_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      cloud_auth(std::move(cloud_auth_in)),
      instance_id(instance_id_in),
      username(username_in),
      stop_reason(stop_reason_in) {}

void TerminateNodeThread::_run() {
  _close_tunnels();
  op_result = api_manager_glbl().terminate_node(region, cloud_auth, instance_id, stop_reason);
  QThread::sleep(SLEEP_AFTER_TERMINATE_SEC);
}

ReplicateNodeThread::ReplicateNodeThread(QObject* parent, std::shared_ptr<CloudNode> source_node_in,
                                         std::shared_ptr<CloudNode> target_node_in, const QString& success_msg,
                                         const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      source_node(std::move(source_node_in)),
      target_node(std::move(target_node_in)) {}

void ReplicateNodeThread::_run() { op_result = api_manager_glbl().replicate_node(source_node, target_node); }

NodeLogsThread::NodeLogsThread(QObject* parent, std::shared_ptr<CloudNode> node_in, const QString& success_msg,
                               const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), node(std::move(node_in)) {}

void NodeLogsThread::_run() {
  auto [text, reserved, result] = api_manager_glbl().view_logs(node, 0);
  Q_UNUSED(reserved);
  op_result = result;
  if (result.success)
    node_logs = text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  else
    node_logs = QStringLiteral("Could not view Cloud Worker logs. Message:\n") + result.msg + QStringLiteral("\n\n") +
                result.details;
}

RefreshMemoryStatThread::RefreshMemoryStatThread(QObject* parent, std::shared_ptr<CloudNode> node_in,
                                                 const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), node(std::move(node_in)) {}

void RefreshMemoryStatThread::_run() {
  if (!node) {
    logger().error(NO_NODE_MSG);
    op_result = OPResult::fail(QStringLiteral("No Cloud Worker to refresh"), {}, OPResultErrorCode::INVALID_INPUT);
    return;
  }
  op_result = api_manager_glbl().refresh_node(node);
}
