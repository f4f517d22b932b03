#include "deploy/deploy_with_dialog.h"

#include "deploy/deploy_workflow_dialog.h"
#include "deploy/workflow_files_deployer.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

DeployWithDialog::DeployWithDialog(QWidget* parent_in) : parent(parent_in), notifier(&notifier_glbl()) {}

void DeployWithDialog::start() {
  std::unique_ptr<DeployWorkflowDialog> built;
  try {
    built = std::make_unique<DeployWorkflowDialog>(parent);
  } catch (const tavrixcore::InvalidInputError& e) {
    MsgBox(parent).error(e.message(), {}, {}, std::nullopt, false, true);
    return;
  }
  DeployWorkflowDialog& dialog = *built;
  const int answer = exec_dialog ? exec_dialog(dialog) : dialog.exec();
  if (answer != QDialog::Accepted) return;
  const auto region = std::dynamic_pointer_cast<tavrixcore::K8sRegion>(dialog.selected_region());
  if (!region) {
    // The dialog lists Kubernetes regions only: this needs a region signed out while it was open.
    MsgBox(parent).error(NO_REGION_MSG, {}, {}, std::nullopt, false, true);
    return;
  }
  // The deployer reports its own outcome and goes with its parent.
  auto* deployer =
      new WorkflowFilesDeployer(parent, region, dialog.workflow_service_key().value_or(QString()),
                                dialog.workflow_key(), dialog.workflow_files_dir(), dialog.selected_node());
  if (before_deployment) before_deployment(*deployer);
  deployer->start_deployment();
}
