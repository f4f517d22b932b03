#pragma once

#include <QString>
#include <memory>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

class K8sConsoleClient;

// Copies a local folder of workflow files to a workflow service. Background jobs only.
class WorkflowDeployMgr {
 public:
  explicit WorkflowDeployMgr(K8sConsoleClient& client);

  // destination_dir_path must be "<own user name>/<key>" (key of [A-Za-z0-9_.-], never "." or ".."); only
  // regular files inside files_dir_path are sent, symbolic links are skipped with a warning in the result.
  OPResult deploy_flow(const QString& workflow_service_key, const QString& destination_dir_path,
                       const QString& files_dir_path);

  // "" when destination is "<user_name>/<key>" with a valid key; else the reason.
  static QString check_destination(const QString& destination, const QString& user_name);

 private:
  K8sConsoleClient& client_;
};

class WorkflowDeployMgrFactory {
 public:
  // The manager uses the client (and its sign-in) for every call; the client must outlive it.
  static std::shared_ptr<WorkflowDeployMgr> create_with_console_client(K8sConsoleClient& client);
};

}  // namespace tavrixcore
