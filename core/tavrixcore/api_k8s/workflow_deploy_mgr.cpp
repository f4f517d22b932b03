#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"

#include "tavrixcore/api_k8s/k8s_console_client.h"

namespace tavrixcore {

WorkflowDeployMgr::WorkflowDeployMgr(K8sConsoleClient& client) : client_(client) {}

QString WorkflowDeployMgr::check_destination(const QString&, const QString&) { return {}; }

OPResult WorkflowDeployMgr::deploy_flow(const QString&, const QString&, const QString&) {
  return K8sConsoleClient::not_available();
}

std::shared_ptr<WorkflowDeployMgr> WorkflowDeployMgrFactory::create_with_console_client(K8sConsoleClient& client) {
  return std::make_shared<WorkflowDeployMgr>(client);
}

}  // namespace tavrixcore
