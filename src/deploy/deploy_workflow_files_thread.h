#pragma once

#include <QString>
#include <memory>
#include <tuple>

#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {
class CloudNode;
class DeployWorkflowRequest;
class K8sRegion;
class WebsClient;
}  // namespace tavrixcore

// The core calls a workflow deployment makes; tests put fakes in their place.
class WorkflowDeployCalls {
 public:
  virtual ~WorkflowDeployCalls() = default;
  virtual tavrixcore::OPResult deploy_flow(const QString& workflow_service_key, const QString& destination_dir_path,
                                           const QString& files_dir_path) = 0;
  virtual std::tuple<std::shared_ptr<tavrixcore::WebsClient>, int, tavrixcore::OPResult> create_worker(
      const std::shared_ptr<tavrixcore::CloudNode>& node) = 0;
  virtual tavrixcore::OPResult get_op_result(const tavrixcore::DeployWorkflowRequest& request,
                                             const std::shared_ptr<tavrixcore::WebsClient>& webs_client) = 0;
  virtual tavrixcore::OPResult kill_worker(const std::shared_ptr<tavrixcore::CloudNode>& node, int worker_id) = 0;

  // The region's console client and workflow deploy manager for the local path, the API manager for the
  // worker path. Built on the calling thread.
  static std::shared_ptr<WorkflowDeployCalls> create_for_region(const std::shared_ptr<tavrixcore::K8sRegion>& region);
};

// Copies a folder of workflow files, local or on a Cloud Worker, to "<user>/<workflow key>" of a workflow service.
class DeployWorkflowFilesThread : public TVXThread {
  Q_OBJECT

 public:
  // calls: none for the region's real console client and the API manager.
  DeployWorkflowFilesThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                            const QString& workflow_service_key, const QString& workflow_files_dir_path,
                            const QString& workflow_key, std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                            const QString& success_msg = {}, const QString& error_msg = {},
                            std::shared_ptr<WorkflowDeployCalls> calls = nullptr);

  QString destination_dir_path() const;

  std::shared_ptr<tavrixcore::K8sRegion> region;
  QString workflow_service_key;
  QString workflow_files_dir_path;
  QString workflow_key;
  std::shared_ptr<tavrixcore::CloudNode> node;

  inline static const QString ERROR_LOG_PREFIX = QStringLiteral("Error deploying message : op_result msg ");

 protected:
  void _run() override;

 private:
  tavrixcore::OPResult _deploy_flow_files_from_local();
  tavrixcore::OPResult _deploy_flow_files_from_node();

  QString _user_name;
  std::shared_ptr<WorkflowDeployCalls> _calls;
};
