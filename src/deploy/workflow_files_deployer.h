#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace tavrixcore {
class CloudNode;
class K8sRegion;
}  // namespace tavrixcore

// Hands exported workflow files on a Cloud Worker to a workflow service of a Kubernetes region. This build has
// no workflow service client: start_deployment says so and deploys nothing.
class WorkflowFilesDeployer : public QObject {
  Q_OBJECT

 public:
  WorkflowFilesDeployer(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                        const QString& workflow_service_key, const QString& workflow_key,
                        const QString& workflow_files_dir, std::shared_ptr<tavrixcore::CloudNode> node);

  void start_deployment();

  inline static const QString NOT_AVAILABLE_MSG = QStringLiteral(
      "Deploying workflow files needs a workflow service of a Kubernetes region, which is not available in this "
      "build yet.");

  std::shared_ptr<tavrixcore::K8sRegion> region;
  QString workflow_service_key;
  QString workflow_key;
  QString workflow_files_dir;
  std::shared_ptr<tavrixcore::CloudNode> node;
};
