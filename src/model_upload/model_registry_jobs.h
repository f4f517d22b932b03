#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/cloud_def/k8s_region.h"

// Lists the model deployments of a Kubernetes service region's registry.
class GetModelDeploymentsThread : public TVXThread {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError for a region that is not a Kubernetes service region.
  GetModelDeploymentsThread(QObject* parent, const std::shared_ptr<tavrixcore::CloudRegion>& region,
                            const QString& success_msg = {}, const QString& error_msg = {});
  ~GetModelDeploymentsThread() override;

  std::shared_ptr<tavrixcore::K8sRegion> region;
  std::unique_ptr<tavrixcore::K8sConsoleClient> client;
  std::optional<QList<tavrixcore::ModelDeployment>> model_deployments;

 protected:
  void _run() override;
  // The registry call (a seam for tests).
  virtual std::pair<QList<tavrixcore::ModelDeployment>, tavrixcore::OPResult> _get_model_deployments();
};

// Creates a model under a prefix (unless an existing model id is given), reads it back and creates a new version
// on a deployment. Each call is made only when the one before succeeded; nothing is rolled back. A refused new
// model whose name is taken by a model without a published version (a deploy that failed) takes that model.
class CreateModelAndVersionThread : public TVXThread {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError for a region that is not a Kubernetes service region.
  CreateModelAndVersionThread(QObject* parent, QString prefix_key,
                              const std::shared_ptr<tavrixcore::CloudRegion>& region, QString deployment_key,
                              std::optional<qint64> existing_model_id, std::optional<QString> new_model_name,
                              const QString& success_msg = {}, const QString& error_msg = {});
  ~CreateModelAndVersionThread() override;

  QString prefix_key;
  std::shared_ptr<tavrixcore::K8sRegion> region;
  QString deployment_key;
  std::optional<qint64> existing_model_id;
  std::optional<QString> new_model_name;
  std::unique_ptr<tavrixcore::K8sConsoleClient> client;
  std::optional<tavrixcore::ModelMeta> model_meta;
  std::optional<tavrixcore::ModelMetaVersion> model_meta_version;

 protected:
  void _run() override;
  // The registry calls (seams for tests).
  virtual std::pair<qint64, tavrixcore::OPResult> _create_model(const QString& name, const QString& prefix_key);
  virtual std::pair<tavrixcore::ModelMeta, tavrixcore::OPResult> _get_model_by_id(qint64 model_id);
  virtual std::pair<tavrixcore::ModelMetaVersion, tavrixcore::OPResult> _create_model_meta_version(
      qint64 model_id, const QString& deployment_key);
  // The id of the prefix's model of that name none of whose versions is published; none when there is none.
  virtual std::optional<qint64> _unpublished_model(const QString& name, const QString& prefix_key);
};
