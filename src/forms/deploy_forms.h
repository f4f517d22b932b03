#pragma once

#include "ui_form_workflow_deploy.h"
#include "ui_form_worksheet_deploy.h"

// The deployment dialogs' forms. The generated classes carry the dialogs' object names, which are also the
// translation contexts of their texts.
class Ui_WorksheetDeployForm : public Ui_ws_deploy_dialog {};
class Ui_WorkflowDeployForm : public Ui_deploy_flow_dialog {};
