/*
 * Reports a missing deployment dialog when no override takes its place.
 */
#include "explorer/exp2_workflow_deployment.h"

void Exp2WorkflowDeployment::deploy_with_dialog(QWidget* parent) {
  report_not_installed(parent, QStringLiteral("workflow deployment dialog"));
}
