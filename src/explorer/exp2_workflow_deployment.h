#pragma once

#include <QString>

#include "foundation/service_slot.h"

class QWidget;

// The Explore tab's "Deploy Workflow": the deployment dialog and the deployment it starts. Installed at start-up
// by the deployment dialogs' folder.
class Exp2WorkflowDeployment : public ServiceSlot<Exp2WorkflowDeployment> {
 public:
  virtual ~Exp2WorkflowDeployment() = default;
  // Returns once the dialog is closed; the deployment, if any, runs on and reports itself.
  virtual void deploy_with_dialog(QWidget* parent);
};
