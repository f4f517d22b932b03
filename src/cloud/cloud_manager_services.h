#pragma once

#include "dialogs/worker_source.h"
#include "worksheet/ws_tab_dialogs.h"

// The process's Cloud Worker manager behind the interfaces of the folders below it. Each call looks the manager
// up afresh: before it is made, they answer as the interfaces' defaults do.
class CloudManagerWorkerSource : public WorkerSource {
 public:
  QList<RegionPtr> get_region_list() override;
  QList<NodePtr> get_node_list(const RegionPtr& region) override;
  RegionPtr get_preferred_region() override;
  void launch_with_dialog(const RegionPtr& region) override;
  void launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready) override;
  void start_then(const NodePtr& node, LaunchReady on_ready) override;
  // Throws when the manager is not made yet.
  WorkerLauncher worker_launcher() override;
};

class CloudManagerServices : public CloudWorkerServices {
 public:
  bool verify_wn_is_active() override;
  std::optional<tavrixcore::CloudConf> get_default_cloud_conf() override;
  void refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>& node) override;
  bool verify_k8s_is_active() override;
  void start_worker(const std::shared_ptr<tavrixcore::CloudNode>& node) override;
};
