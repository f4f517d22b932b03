#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/typed_reply.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/launch_node_args.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

class DeployWorkflowRequest;

class CloudManager;

// The one entry to Cloud Workers: requests to them and their worker processes, worker launches and state
// changes, and (through cloud_manager) the regions' node lists. A light facade: every instance shares the
// process-wide client pool and the one set of region back ends. Everything here runs in background jobs except
// is_webs_error, flush_webs_client_pool and cloud_manager.
class APIManager {
 public:
  static constexpr int HEARTBEAT_TIMEOUT_MS = 10000;
  static constexpr int RESTART_TIMEOUT_MS = 30000;
  static constexpr int DOWNLOAD_IDLE_TIMEOUT_MS = 60000;
  // The longest a synchronous kill_workers waits for one Cloud Worker.
  static constexpr int KILL_WORKERS_TIMEOUT_MS = 5000;

  std::shared_ptr<Response> get_response(const Request& request, const std::shared_ptr<WebsClient>& webs_client);
  // The answer as the request's Reply record (never null); a failure, or an answer of another type, comes back as
  // that record carrying the failure.
  template <class Req>
  std::shared_ptr<typename Req::Reply> ask(const Req& request, const std::shared_ptr<WebsClient>& webs_client) {
    return typed_reply(request, get_response(request, webs_client));
  }
  OPResult get_op_result(const Request& request, const std::shared_ptr<WebsClient>& webs_client);
  std::pair<std::shared_ptr<const DataFrame>, OPResult> get_df(const std::shared_ptr<WebsClient>& webs_client,
                                                               const GetDFRequest& request);
  static bool is_webs_error(const OPResult& result) { return result.error_code == OPResultErrorCode::WEBS_ERROR; }
  // The Cloud Worker answered but no longer runs the client's worker process (it ended, or the service restarted).
  static bool is_worker_process_gone(const OPResult& result) {
    return result.error_code == OPResultErrorCode::NOT_FOUND && result.details.contains(QLatin1String("(404)"));
  }

  // Asks the client's Cloud Worker, at its current address, whether it still runs the client's worker process:
  // ok when it does; the failure is_worker_process_gone() names when the service answers without it (or was
  // restarted since the client connected); the service's own failure when it cannot be reached.
  OPResult check_worker_process(const std::shared_ptr<WebsClient>& webs_client);
  // A request's failure as the worker process's loss when a lost connection was that (else unchanged).
  OPResult explain_failure(const OPResult& result, const std::shared_ptr<WebsClient>& webs_client);
  std::tuple<std::shared_ptr<WebsClient>, int, OPResult> create_worker(const std::shared_ptr<CloudNode>& node);
  OPResult kill_worker(const std::shared_ptr<CloudNode>& node, int worker_id, const QString& worker_uuid = {});
  OPResult kill_workers(const std::shared_ptr<CloudNode>& node, const QList<int>& worker_id_list,
                        bool kill_async = false);

  // Copies worker files below client_dir_path (each path minus node_path_to_cut; a file under a temporary name
  // until complete, its modification time kept). Throws OperationError on failure.
  OPResult download_files(const QStringList& node_path_list, const QString& client_dir_path,
                          const QString& node_path_to_cut, bool recursive, bool skip_unmodified_files,
                          const std::shared_ptr<WebsClient>& webs_client);
  // The same with a callback per received package: (node path as the worker lists it, package length); with
  // object_store the paths are keys of that object storage, read through the worker. `worker_notes`, when given,
  // gets what the worker says it left out (symbolic links, special files), one line each.
  OPResult download_files(const QStringList& node_path_list, const QString& client_dir_path,
                          const QString& node_path_to_cut, bool recursive, bool skip_unmodified_files,
                          const std::shared_ptr<WebsClient>& webs_client,
                          const std::function<void(const QString&, qint64)>& on_package,
                          const ConnConfPtr& object_store = nullptr, QStringList* worker_notes = nullptr);

  std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const LaunchNodeArgs& a);
  bool wait_until_node_to_be_ready(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                                   const QString& instance_id, const QString& username,
                                   std::optional<int> initial_wait_secs, bool wait_until_cloud_provider_ready);
  // Both throw OperationError on failure.
  void start_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                  const QString& instance_id, bool wait_until_cloud_provider_ready, bool reboot);
  void stop_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                 const QString& instance_id);
  OPResult terminate_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                          const QString& instance_id, const QString& stop_reason);
  OPResult replicate_node(const std::shared_ptr<CloudNode>& source, const std::shared_ptr<CloudNode>& target);
  // (log text, reserved, result); worker id 0 = the node service's log.
  std::tuple<QString, QString, OPResult> view_logs(const std::shared_ptr<CloudNode>& node, int worker_id = 0);
  OPResult restart_node_svc(const std::shared_ptr<CloudNode>& node, const QString& reason);

  // Starts (or finds) a page service of the node: (local port, page token, result).
  std::tuple<int, std::optional<QString>, OPResult> start_node_service(const std::shared_ptr<CloudNode>& node,
                                                                       const QString& svc_name);

  // The node's figures (load, disk, worker capacity) from its control channel; its state and readiness stay.
  OPResult refresh_node(const std::shared_ptr<CloudNode>& node);
  // Closes the node's pooled worker clients that no live worksheet owns; returns their worker ids.
  QList<int> flush_webs_client_pool(const QString& node_uuid);

  // The regions' back ends: node lists, templates, instance types, cloud accounts.
  CloudManager& cloud_manager();

 private:
  // DeployWorkflowRequest to a worker of a Kubernetes service region (other workers answer it themselves).
  OPResult deploy_from_service_worker(const DeployWorkflowRequest& request,
                                      const std::shared_ptr<WebsClient>& webs_client);
};

APIManager& api_manager_glbl();

}  // namespace tavrixcore
