#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "foundation/service_slot.h"

namespace tavrixcore {
class CloudNode;
class CloudRegion;
}  // namespace tavrixcore

// The Cloud Worker manager's regions, workers and launch flow, for the dialogs and the explorer below it; the
// application installs it at start-up. The defaults stand for a manager that knows no regions and no workers
// and cannot start one.
class WorkerSource : public ServiceSlot<WorkerSource> {
 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  // The launch flow of one manager for a region.
  using WorkerLauncher = std::function<void(const RegionPtr& region)>;

  virtual ~WorkerSource() = default;
  virtual QList<RegionPtr> get_region_list();
  virtual QList<NodePtr> get_node_list(const RegionPtr& region);
  virtual RegionPtr get_preferred_region();
  // Starts the launch flow for region with the manager of the moment.
  virtual void launch_with_dialog(const RegionPtr& region);
  // What waits for a launched worker, called with it once it is ready.
  using LaunchReady = std::function<void(const NodePtr& node)>;
  // The launch flow, then on_ready with the new worker once it is ready; never when no worker gets ready. By
  // default launch_with_dialog alone.
  virtual void launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready);
  // Resumes the stopped worker, then on_ready with it once it is ready; never when it does not get ready. By
  // default nothing.
  virtual void start_then(const NodePtr& node, LaunchReady on_ready);
  // The launch flow bound to the process's manager as it is now; throws when there is none yet. Empty by
  // default.
  virtual WorkerLauncher worker_launcher();
};
