#pragma once

#include "explorer/exp2_workflow_deployment.h"
#include "worksheet/ws_tab_dialogs.h"

// The deployment dialog and the workflow files deployer behind the worksheet's deployment interface.
class WorkflowDeployment : public WSDeployment {
 public:
  std::optional<DeployChoice> deploy(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                     const QString& deployment_name, tavrixcore::TVXEng default_engine) override;
  void deploy_workflow_files(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                             const QString& workflow_service_key, const QString& workflow_key,
                             const QString& workflow_files_dir,
                             const std::shared_ptr<tavrixcore::CloudNode>& node) override;
};

// The Explore tab's "Deploy Workflow" through the deployment dialog.
class ExplorerWorkflowDeployment : public Exp2WorkflowDeployment {
 public:
  void deploy_with_dialog(QWidget* parent) override;
};
