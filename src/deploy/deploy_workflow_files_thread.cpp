#include "deploy/deploy_workflow_files_thread.h"

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

namespace {

class CoreWorkflowDeployCalls : public WorkflowDeployCalls {
 public:
  explicit CoreWorkflowDeployCalls(const std::shared_ptr<K8sRegion>& region)
      : console_client(region),
        workflow_deploy_mgr(WorkflowDeployMgrFactory::create_with_console_client(console_client)) {}

  OPResult deploy_flow(const QString& workflow_service_key, const QString& destination_dir_path,
                       const QString& files_dir_path) override {
    return workflow_deploy_mgr->deploy_flow(workflow_service_key, destination_dir_path, files_dir_path);
  }
  std::tuple<std::shared_ptr<WebsClient>, int, OPResult> create_worker(
      const std::shared_ptr<CloudNode>& node) override {
    return api_manager_glbl().create_worker(node);
  }
  OPResult get_op_result(const DeployWorkflowRequest& request,
                         const std::shared_ptr<WebsClient>& webs_client) override {
    return api_manager_glbl().get_op_result(request, webs_client);
  }
  OPResult kill_worker(const std::shared_ptr<CloudNode>& node, int worker_id) override {
    return api_manager_glbl().kill_worker(node, worker_id);
  }

  K8sConsoleClient console_client;
  std::shared_ptr<WorkflowDeployMgr> workflow_deploy_mgr;
};

}  // namespace

std::shared_ptr<WorkflowDeployCalls> WorkflowDeployCalls::create_for_region(const std::shared_ptr<K8sRegion>& region) {
  return std::make_shared<CoreWorkflowDeployCalls>(region);
}

DeployWorkflowFilesThread::DeployWorkflowFilesThread(QObject* parent, std::shared_ptr<K8sRegion> region_in,
                                                     const QString& workflow_service_key_in,
                                                     const QString& workflow_files_dir_path_in,
                                                     const QString& workflow_key_in, std::shared_ptr<CloudNode> node_in,
                                                     const QString& success_msg_in, const QString& error_msg_in,
                                                     std::shared_ptr<WorkflowDeployCalls> calls)
    : TVXThread(parent, success_msg_in, error_msg_in),
      region(std::move(region_in)),
      workflow_service_key(workflow_service_key_in),
      workflow_files_dir_path(workflow_files_dir_path_in),
      workflow_key(workflow_key_in),
      node(std::move(node_in)),
      _user_name(region ? region->username() : QString()),
      _calls(calls ? std::move(calls) : WorkflowDeployCalls::create_for_region(region)) {
  set_writes_data(true);
}

QString DeployWorkflowFilesThread::destination_dir_path() const { return _user_name + QLatin1Char('/') + workflow_key; }

void DeployWorkflowFilesThread::_run() {
  // Both paths refuse a destination outside the user's own folder of the service.
  const QString refused = WorkflowDeployMgr::check_destination(destination_dir_path(), _user_name);
  if (!refused.isEmpty())
    op_result = OPResult::fail(refused, {}, OPResultErrorCode::INVALID_INPUT);
  else
    op_result = node ? _deploy_flow_files_from_node() : _deploy_flow_files_from_local();
  if (!op_result.success) logger().error(ERROR_LOG_PREFIX + op_result.msg);
}

OPResult DeployWorkflowFilesThread::_deploy_flow_files_from_local() {
  return _calls->deploy_flow(workflow_service_key, destination_dir_path(), workflow_files_dir_path);
}

OPResult DeployWorkflowFilesThread::_deploy_flow_files_from_node() {
  const DeployWorkflowRequest request(workflow_service_key, destination_dir_path(), workflow_files_dir_path);
  auto [webs_client, worker_id, created] = _calls->create_worker(node);
  if (!created.success) return created;
  // The worker process is ended once, whatever the request did; a failed end is logged and leaves the
  // deployment's own outcome alone.
  const auto end_worker = [&] {
    try {
      const OPResult killed = _calls->kill_worker(node, worker_id);
      if (!killed.success)
        logger().warning(QStringLiteral("Ending worker process %1: %2").arg(worker_id).arg(killed.msg));
    } catch (...) {
      logger().warning(QStringLiteral("Ending worker process %1 failed").arg(worker_id));
    }
  };
  OPResult result;
  try {
    result = _calls->get_op_result(request, webs_client);
  } catch (...) {
    end_worker();
    throw;
  }
  end_worker();
  return result;
}
