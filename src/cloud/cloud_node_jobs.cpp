#include "cloud/cloud_node_jobs.h"

#include <QThread>

#include "foundation/app_state.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/additional_params.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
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
  op_result = cloud_manager_glbl().refresh_node_list(region, cloud_auth, username);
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
  try {
    close_tunnels(instance_id);
    api_manager_glbl().stop_node(region, cloud_auth, instance_id);
    op_result = OPResult::ok();
    logger().debug(QStringLiteral("Stopped Cloud Worker successfully"));
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Error occurred while stopping Cloud Worker");
    logger().error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    op_result = OPResult::fail(msg, QString::fromUtf8(e.what()));
  }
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
  close_tunnels(instance_id);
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
  op_result = cloud_manager_glbl().refresh_node(node);
}
