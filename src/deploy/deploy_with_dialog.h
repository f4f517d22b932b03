#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class DeployWorkflowDialog;
class Notifier;
class WorkflowFilesDeployer;

// Deploys workflow files the user picks by hand: the deployment dialog, then on OK one deployment of what it
// collected. Keeps nothing between calls; the running deployment keeps itself.
class DeployWithDialog {
 public:
  explicit DeployWithDialog(QWidget* parent);

  // Without a Kubernetes region the user is told so and no dialog is built.
  void start();

  inline static const QString NO_REGION_MSG = QStringLiteral("No cloud region selected");

  // Tests answer the dialog here in place of exec(), and see each deployer before it starts.
  inline static std::function<int(DeployWorkflowDialog& dialog)> exec_dialog;
  inline static std::function<void(WorkflowFilesDeployer& deployer)> before_deployment;

  QPointer<QWidget> parent;
  Notifier* notifier = nullptr;
};
