#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <utility>

#include "tavrixcore/api_k8s/cluster_definition.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/api_k8s/workflow_service.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

class K8sRegion;

// Client of a Kubernetes-hosted service's console. The service is not reachable in this build yet: every
// request answers a NOT_SUPPORTED failure. Background jobs only.
class K8sConsoleClient {
 public:
  // Throws InvalidInputError without a region.
  explicit K8sConsoleClient(std::shared_ptr<K8sRegion> region);
  ~K8sConsoleClient();

  // The service's cluster; a successful request may rotate the refresh token (see k8s_token_manager()).
  std::pair<ClusterDefinition, OPResult> get_cluster_definition();
  // (access token of the model, result); the token stays in memory only.
  std::pair<QString, OPResult> get_model_token(qint64 model_id, bool upload = false);
  std::pair<QList<WorkflowService>, OPResult> get_workflow_services();

  const std::shared_ptr<K8sRegion>& region() const { return region_; }
  // Tokens of the region's sign-in, as current after the last request.
  K8sTokenManager& k8s_token_manager() { return *token_manager_; }

  static OPResult not_available();

 private:
  std::shared_ptr<K8sRegion> region_;
  std::unique_ptr<K8sTokenManager> token_manager_;
};

}  // namespace tavrixcore
