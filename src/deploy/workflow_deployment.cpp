#include "deploy/workflow_deployment.h"

#include "deploy/deploy_with_dialog.h"
#include "deploy/workflow_files_deployer.h"
#include "dialogs/ws_deploy_dialog.h"

std::optional<DeployChoice> WorkflowDeployment::deploy(QWidget* parent,
                                                       const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                                       const QString& deployment_name,
                                                       tavrixcore::TVXEng default_engine) {
  WSDeployDialog dialog(parent, wsm, deployment_name, default_engine);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return DeployChoice{.deployment_name = dialog.ui.deployment_name_edit->text(),
                      .data_engine = tavrixcore::to_string(dialog.selected_data_engine()),
                      .template_list = dialog.get_selected_template_list(),
                      .view_exported_code = dialog.ui.view_exported_code_check->isChecked(),
                      .save_cloud_credentials = dialog.ui.save_cloud_credentials_check->isChecked(),
                      .region = dialog.selected_region(),
                      .workflow_service_key = dialog.selected_workflow_service_key(),
                      .schedule_interval = dialog.get_selected_schedule_interval(),
                      .schedule_start_date_ts = dialog.get_selected_schedule_start_date_ts()};
}

void WorkflowDeployment::deploy_workflow_files(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                               const QString& workflow_service_key, const QString& workflow_key,
                                               const QString& workflow_files_dir,
                                               const std::shared_ptr<tavrixcore::CloudNode>& node) {
  // The deployer reports its own outcome and goes with its parent.
  auto* deployer =
      new WorkflowFilesDeployer(parent, region, workflow_service_key, workflow_key, workflow_files_dir, node);
  deployer->start_deployment();
}

void ExplorerWorkflowDeployment::deploy_with_dialog(QWidget* parent) { DeployWithDialog(parent).start(); }
