#include "explorer/exp2_workflow_deployment.h"

#include "foundation/msg_box.h"

void Exp2WorkflowDeployment::deploy_with_dialog(QWidget* parent) { MsgBox(parent).information(NOT_AVAILABLE); }
