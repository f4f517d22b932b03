#include "deploy/workflow_files_deployer.h"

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
  notifier_glbl().popup_error(NOT_AVAILABLE_MSG,
                              QStringLiteral("Workflow: %1\nWorkflow service: %2\nFiles on the Cloud Worker: %3")
                                  .arg(workflow_key, workflow_service_key, workflow_files_dir),
                              QStringLiteral("Could not deploy workflow %1").arg(workflow_key));
  // Nothing runs on after the answer.
  deleteLater();
}
