/*
 * Hands saved-account requests to the core, ends workers' processes at shut-down and warns the
 * user when a worker runs short of disk, memory or free processes. The clean-up and the warnings
 * both go through get_node_list and pass over workers that are not ready. Warnings are held back
 * per worker by a time stamp kept in `caches`, so the check can run after each refresh without
 * repeating its boxes. Measuring one worker runs as a job, whose hand-back announces the region
 * or, on failure, reloads its worker list.
 */
#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_node_jobs.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

}  // namespace

// ---- Saved cloud accounts ----

bool CloudAppManager::delete_cloud_config(const CloudConf& cloud_conf) {
  return api_manager_glbl().cloud_manager().cloud_conf_manager().delete_cloud_config(cloud_conf);
}

std::optional<CloudConf> CloudAppManager::get_aws_conf_from_profile(const QString& profile) {
  return api_manager_glbl().cloud_manager().cloud_conf_manager().from_profile(profile);
}

QList<CloudConf> CloudAppManager::get_cloud_config_list() { return CloudConfManager().get_cloud_config_list(); }

// ---- Shut-down ----

void CloudAppManager::clean_up_workers_for_all_regions() {
  // Walks the workers listed per region; the region list itself is built here if nothing has asked
  // for it yet.
  for (const RegionPtr& region : get_region_list())
    for (const NodePtr& node : get_node_list(region)) _clean_up_workers_for_a_node(node);
}

void CloudAppManager::_clean_up_workers_for_a_node(const NodePtr& node) {
  if (!node || !node->ready()) return;
  const QList<int> ids = node->worker_id_list();
  if (ids.isEmpty()) return;
  const RegionPtr region = node->region();
  // Built ahead of the try block because both the failed result and the catch branch log it. The
  // region may be null here, which leaves its name empty.
  const QString failure = QStringLiteral("Could not kill processes of ") + node->name() + QStringLiteral(" in ") +
                          (region ? region->name : QString()) + '.';
  // An exception from the kill call ends here, so the loop over the regions goes on with the next
  // worker.
  try {
    log().debug(QStringLiteral("Quitting %1 processes of ").arg(ids.size()) + node->name() +
                QStringLiteral(" in region ") + (region ? region->long_name : QString()));
    const OPResult result = _kill_workers(node, ids);
    if (!result.success) log().info(failure + QStringLiteral(" ") + result.msg);
  } catch (...) {
    log().info(failure, true);
  }
}

// Virtual, so an override replaces only the core call; the ready check, the empty-list check and
// the logging stay with the caller.
OPResult CloudAppManager::_kill_workers(const NodePtr& node, const QList<int>& worker_id_list) {
  return api_manager_glbl().kill_workers(node, worker_id_list);
}

// ---- Low capacity ----

void CloudAppManager::warn_user_if_there_is_low_capacity(const RegionPtr& region) {
  for (const NodePtr& node : get_node_list(region)) {
    if (!node->ready()) continue;
    log().debug(QStringLiteral("Checking for low capacity on region: ") + region->name +
                QStringLiteral(" cloud worker: ") + node->name());
    // A local object: the stamp reaches later checks only through update_cloud_node_state in
    // _warn_low_capacity.
    CloudNodeState state = caches.get_cloud_node_state(node->instance_id());
    if (state.last_warned_on_low_capacity) {
      // With a limit of 5, a warning 299 seconds old gives 4.98 and skips the worker, while 300
      // seconds gives 5.0 and checks it again. One stamp serves all three warnings, so a disk
      // warning also holds back a memory warning in later checks.
      const double minutes_since_last_warn = state.last_warned_on_low_capacity->secsTo(low_capacity_clock()) / 60.0;
      if (minutes_since_last_warn < WARN_LOW_CAPACITY_EVERY_X_MIN) continue;
    }
    // Without a figure there is no warning. Nothing leaves the loop after the disk warning, so
    // memory or free processes can still bring up a second box for this worker in the same pass.
    const auto disk = node->disk_free_percentage();
    if (disk && *disk <= CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE && !node->is_local_container())
      _warn_low_capacity(state, QStringLiteral("Your Cloud Worker ") + node->name() +
                                    QStringLiteral(" is running low on disk space. \nPlease free up some space to "
                                                   "work with Cloud Worker as expected."));
    const auto mem = node->free_mem_percentage();
    if (mem && *mem <= CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE) {
      _warn_low_capacity(state, QStringLiteral("Your Cloud Worker ") + node->name() +
                                    QStringLiteral(" is running low on memory (% ") + float_text(*mem) +
                                    QStringLiteral(").\n\nPlease consider starting a new Cloud Worker with more "
                                                   "capacity or free up memory by closing worksheets."));
      // Skips the free-process check, whose advice is the same; a worker thus gets at most two
      // boxes per pass.
      continue;
    }
    const auto free_workers = node->free_workers();
    if (free_workers && *free_workers < AppDef::WARN_IF_NODE_HAS_LESS_WORKERS_THAN)
      _warn_low_capacity(state, QStringLiteral("Your Cloud Worker ") + node->name() + QStringLiteral(" has ") +
                                    QString::number(*free_workers) +
                                    QStringLiteral(" free processes left and will not be able to perform new work "
                                                   "soon.\n\nPlease consider starting a new Cloud Worker with more "
                                                   "capacity or free up memory by closing worksheets."));
  }
}

void CloudAppManager::_warn_low_capacity(CloudNodeState& state, const QString& text) {
  // Stored before the box opens: a check running meanwhile skips this worker.
  state.last_warned_on_low_capacity = low_capacity_clock();
  caches.update_cloud_node_state(state);
  _alert_box->information(text);
}

void CloudAppManager::refresh_node_system_stat(const NodePtr& node) {
  // Checked before a job exists, since the hand-back reads the region from job->node.
  if (!node) throw InvalidInputError(QStringLiteral("A Cloud Worker is needed to refresh its figures"));
  auto* job = new RefreshMemoryStatThread(_job_parent(), node);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _refresh_memory_stat_thread_finished(t); });
}

void CloudAppManager::_refresh_memory_stat_thread_finished(TVXThread* thread) {
  auto* job = static_cast<RefreshMemoryStatThread*>(thread);
  if (!job->success()) {
    // The failure goes to the status bar, and the reload below is asked for without a pop-up, so
    // one unanswered measurement does not open boxes.
    NotifyOptions o;
    o.force_status_bar = true;
    notifier_glbl().notify_thread_result(job, o);
    // A worker that does not answer may have lost its service: its list shows what it is now.
    if (const RegionPtr region = job->node->region()) refresh_nodes_async(region, {}, {}, false);
    return;
  }
  if (const RegionPtr region = job->node->region()) on_cloud_nodes_changed(region);
}
