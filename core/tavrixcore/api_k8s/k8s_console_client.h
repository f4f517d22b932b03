#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_k8s/cluster_definition.h"
#include "tavrixcore/api_k8s/experiment_service.h"
#include "tavrixcore/api_k8s/k8s_connection_record.h"
#include "tavrixcore/api_k8s/k8s_node_record.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/api_k8s/model_deployment.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/api_k8s/workflow_service.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

class K8sRegion;
struct ServiceAnswer;

// Client of a Kubernetes-hosted service's console (HTTP/JSON to the region's host_url). Every call carries the
// access token; a 401 is answered by one silent refresh and a retry; a refused refresh gives UNAUTHORIZED
// with is_unauthorized. Background jobs, except the calls marked [ui] (bounded by a 10-second time-out).
class K8sConsoleClient {
 public:
  // Throws InvalidInputError without a region.
  explicit K8sConsoleClient(std::shared_ptr<K8sRegion> region);
  ~K8sConsoleClient();

  // The service's cluster; a successful request may rotate the refresh token (see k8s_token_manager()).
  std::pair<ClusterDefinition, OPResult> get_cluster_definition();
  OPResult change_password(const QString& email, const QString& old_password, const QString& new_password);
  // Both none: the service sends a reset code (the simulated one to its mailbox file; msg says where).
  OPResult reset_password(const QString& email, const std::optional<QString>& temp_code,
                          const std::optional<QString>& new_password);
  // [ui] none on failure; an empty map is valid.
  std::optional<QMap<QString, QString>> get_console_browser_session_cookies();

  std::pair<QList<WorkflowService>, OPResult> get_workflow_services();
  std::pair<QList<ExperimentService>, OPResult> get_experiment_services();

  // [ui] model registry listings.
  std::pair<QList<ModelPrefix>, OPResult> get_model_prefixes(bool only_with_model_write_access);
  std::pair<QList<ModelMeta>, OPResult> get_models(const QString& prefix_key);
  std::pair<ModelMeta, OPResult> get_model_by_id(qint64 model_id);
  std::pair<qint64, OPResult> create_model(const QString& name, const QString& prefix_key);
  std::pair<ModelMetaVersion, OPResult> create_model_meta_version(qint64 model_id, const QString& deployment_key);
  OPResult publish_model_meta_version(qint64 version_id);
  // Removes a version that is not published, or a model without a published version (a failed deploy's).
  OPResult delete_model_meta_version(qint64 version_id);
  OPResult delete_model(qint64 model_id);
  std::pair<QList<ModelDeployment>, OPResult> get_model_deployments();
  // (access token of the model, result); the token stays in memory only.
  std::pair<QString, OPResult> get_model_token(qint64 model_id, bool upload = false);

  // NOT_CONFIGURED unless the service has a GPT answer for the query and language.
  std::pair<QString, OPResult> gpt_get_code(const QString& user_query, const QString& code_language,
                                            const QString& sample_data);

  // Cloud Workers the service runs for this user.
  std::pair<QList<CloudInstanceTypeDef>, OPResult> list_instance_types();
  std::pair<QList<InstanceTemplate>, OPResult> list_instance_templates();
  std::pair<QList<K8sNodeRecord>, OPResult> list_nodes();
  std::pair<K8sNodeRecord, OPResult> get_node(const QString& instance_id);
  // Returns at once with the record (PENDING, not ready).
  std::pair<K8sNodeRecord, OPResult> launch_node(const K8sLaunchRequest& request);
  OPResult start_node(const QString& instance_id);
  OPResult reboot_node(const QString& instance_id);
  // Ends every worker process and restarts the worker service.
  OPResult reset_node(const QString& instance_id);
  OPResult terminate_node(const QString& instance_id);
  // Copies every file of the source's home into the target's home; both must be running.
  OPResult replicate_node(const QString& source_instance_id, const QString& target_instance_id);
  // The worker service's log, or one worker process's log.
  std::pair<QString, OPResult> view_node_logs(const QString& instance_id, std::optional<int> worker_id = {});
  // A fresh worker token (15 minutes) for handshakes and page requests of that worker.
  std::pair<K8sWorkerToken, OPResult> get_node_token(const QString& instance_id);

  // The user's defined connections (data connections stored by the service, then the built-in models,
  // workflow and experiment connections).
  std::pair<QList<K8sConnectionRecord>, OPResult> list_connections();
  std::pair<K8sConnectionRecord, OPResult> get_connection(const QString& conn_uuid);
  // (uuid of the new connection, result)
  std::pair<QString, OPResult> create_connection(const K8sConnectionRecord& record);
  OPResult update_connection(const K8sConnectionRecord& record);
  OPResult delete_connection(const QString& conn_uuid);

  const std::shared_ptr<K8sRegion>& region() const { return region_; }
  QString host_url() const;
  // Tokens of the region's sign-in, as current after the last request. [any]
  K8sTokenManager& k8s_token_manager() { return *token_manager_; }

  // One authenticated call: access token, one silent refresh and retry on a 401. Used by the service's other
  // clients (workflow deployment, workflow listings).
  ServiceAnswer call(const QByteArray& method, const QString& path, const QJsonObject& body = {}, int timeout_ms = 0);

 private:
  std::shared_ptr<K8sRegion> region_;
  std::unique_ptr<K8sTokenManager> token_manager_;
};

}  // namespace tavrixcore
