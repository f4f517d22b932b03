#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/launch_node_args.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

class CloudConfManager;
class K8sServiceBackend;
struct K8sNodeRecord;

// Regions' workers: the local-container region and simulated AWS regions run simulated nodes on this machine;
// the local machine has none; Kubernetes service regions are served by their service (K8sServiceBackend). Node objects
// are shared and refreshed in place. The region back ends of APIManager: reached through APIManager::cloud_manager(),
// and launches and state changes only through APIManager. Nothing here talks to a node's control channel.
class CloudManager {
 public:
  CloudManager();
  ~CloudManager();
  CloudManager(const CloudManager&) = delete;
  CloudManager& operator=(const CloudManager&) = delete;

  QList<std::shared_ptr<CloudNode>> get_node_list(const std::shared_ptr<CloudRegion>& region) const;
  std::shared_ptr<CloudNode> find_node_by_instance_id(const QString& instance_id,
                                                      const std::shared_ptr<CloudRegion>& region) const;
  OPResult refresh_node_list(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth = {},
                             const QString& username = {});
  // At start: the workers of this home left running by an application that ended (a kill, a crash) are stopped
  // in every region's folder, or taken over with keep_nodes_running. Starts and waits for processes: a background
  // job. Returns left_running_note().
  static QString handle_left_running_workers();
  // What was done with such workers this session, for the Cloud Workers tab; empty when none were found.
  static QString left_running_note();
  std::shared_ptr<CloudNode> get_ready_node_next_in_line(const std::shared_ptr<CloudRegion>& region) const;
  std::pair<QList<std::shared_ptr<CloudNode>>, OPResult> list_instances(const std::shared_ptr<CloudRegion>& region);
  std::pair<QList<InstanceTemplate>, OPResult> list_current_instance_templates(
      const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth = {}, bool is_public = true);
  std::pair<QList<CloudInstanceTypeDef>, OPResult> list_instance_types(const std::shared_ptr<CloudRegion>& region);
  CloudConfManager& cloud_conf_manager();

  // The node daemon's address and token; a failure when the node has no running daemon.
  struct Endpoint {
    QUrl control_url;  // ws://127.0.0.1:<port>/node
    QString token;
    // Kubernetes workers: their short-lived token, renewed, for every handshake.
    std::function<QString()> token_source;
    QUrl worker_url(int worker_id) const;
  };
  std::pair<Endpoint, OPResult> endpoint(const std::shared_ptr<CloudNode>& node) const;
  // The simulated node's folder ("" for an unknown node and for workers of a service region).
  QString node_dir(const std::shared_ptr<CloudNode>& node) const;
  // True when a back end holds the node (a folder here or a record of its service).
  bool knows(const std::shared_ptr<CloudNode>& node) const;
  // Whether the node's worker service is ready now, asked again of whoever runs it.
  bool is_ready_now(const std::shared_ptr<CloudNode>& node);

 private:
  friend class APIManager;

  std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const LaunchNodeArgs& a);
  OPResult start_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                      const QString& instance_id, bool reboot);
  OPResult stop_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                     const QString& instance_id);
  OPResult terminate_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                          const QString& instance_id);

  // Service regions: polls the service until the worker is ready (true), its state is final or the limit passes.
  bool wait_until_k8s_node_ready(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);
  OPResult replicate_k8s_node(const std::shared_ptr<CloudNode>& source, const std::shared_ptr<CloudNode>& target);
  // The node object of a service's record, updated in place when known (its token source set once).
  std::shared_ptr<CloudNode> k8s_node_from(const std::shared_ptr<CloudRegion>& region, const K8sNodeRecord& rec);
  std::pair<QList<std::shared_ptr<CloudNode>>, OPResult> list_k8s_nodes(const std::shared_ptr<CloudRegion>& region);

  // Where a region keeps its simulated nodes; failure for regions without workers here.
  std::pair<QString, OPResult> nodes_root(const std::shared_ptr<CloudRegion>& region,
                                          const std::shared_ptr<CloudAuth>& auth) const;
  std::shared_ptr<CloudNode> node_from(const std::shared_ptr<CloudRegion>& region, const QString& dir);
  // The held node of d's instance id updated with d (the figures and worker ids it holds kept); null when none.
  std::shared_ptr<CloudNode> update_held(const std::shared_ptr<CloudRegion>& region, CloudNodeData d);

  mutable TimedMutex mutex_{QStringLiteral("cloud manager")};
  QMap<QString, QList<std::shared_ptr<CloudNode>>> nodes_;  // region hash key -> nodes
  QMap<QString, QString> dirs_;                             // node uuid -> folder
  std::unique_ptr<CloudConfManager> conf_manager_;
  std::unique_ptr<K8sServiceBackend> k8s_;
};

}  // namespace tavrixcore
