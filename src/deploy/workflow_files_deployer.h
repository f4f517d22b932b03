#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "foundation/thread_manager.h"

namespace tavrixcore {
class CloudNode;
class K8sRegion;
}  // namespace tavrixcore
class DeployWorkflowFilesThread;
class WorkflowDeployCalls;

// Deploys a folder of workflow files (local, or on the Cloud Worker `node`) to a workflow service of a Kubernetes
// region in a background job and reports the outcome in a message box. Callers keep no reference: the deployer
// deletes itself once the outcome is shown (or goes with its parent).
class WorkflowFilesDeployer : public QObject {
  Q_OBJECT

 public:
  WorkflowFilesDeployer(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                        const QString& workflow_service_key, const QString& workflow_key,
                        const QString& workflow_files_dir, std::shared_ptr<tavrixcore::CloudNode> node = nullptr);

  void start_deployment();

  inline static const QString SUCCESS_MSG = QStringLiteral("Workflow deployment completed successfully");
  inline static const QString ERROR_MSG =
      QStringLiteral("Deploy workflow failed. Please check app logs for more details.");
  inline static const QString STARTED_MSG = QStringLiteral("Workflow deployment started...");

  std::shared_ptr<tavrixcore::K8sRegion> region;
  QString workflow_service_key;
  QString workflow_key;
  QString workflow_files_dir;
  std::shared_ptr<tavrixcore::CloudNode> node;
  // Tests replace the core calls; none uses the region's console client and the API manager.
  std::shared_ptr<WorkflowDeployCalls> calls;

 private:
  void _deploy_flow_finished(TVXThread* thread);

  ThreadManager thread_manager;
};
