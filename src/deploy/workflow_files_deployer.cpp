#include "deploy/workflow_files_deployer.h"

#include "deploy/deploy_workflow_files_thread.h"
#include "foundation/notifier.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"

WorkflowFilesDeployer::WorkflowFilesDeployer(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region_in,
                                             const QString& workflow_service_key_in, const QString& workflow_key_in,
                                             const QString& workflow_files_dir_in,
                                             std::shared_ptr<tavrixcore::CloudNode> node_in)
    : QObject(parent),
      region(std::move(region_in)),
      workflow_service_key(workflow_service_key_in),
      workflow_key(workflow_key_in),
      workflow_files_dir(workflow_files_dir_in),
      node(std::move(node_in)) {}

void WorkflowFilesDeployer::start_deployment() {
  auto* job = new DeployWorkflowFilesThread(this, region, workflow_service_key, workflow_files_dir, workflow_key, node,
                                            SUCCESS_MSG, ERROR_MSG, calls);
  thread_manager.start_thread(job, [this](TVXThread* finished) { _deploy_flow_finished(finished); });
  notifier_glbl().show_status_bar(STARTED_MSG);
}

void WorkflowFilesDeployer::_deploy_flow_finished(TVXThread* thread) {
  notifier_glbl().notify_thread_result(thread, {.force_popup = true});
  // One deployment per deployer once reported; the job is released by the coordinator.
  deleteLater();
}
