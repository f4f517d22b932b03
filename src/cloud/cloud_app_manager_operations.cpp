#include <QTimer>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_node_jobs.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

}  // namespace

// ---- Worker operations ----

QStringList CloudAppManager::_open_worksheets_on(const NodePtr& node) {
  QStringList names;
  if (!node || !session_state_glbl().mainwnd) return names;
  try {
    for (const auto& wsm : session_state_glbl().get_active_wsm_list())
      if (wsm && wsm->node() && wsm->node()->instance_id() == node->instance_id()) names << wsm->tab_name();
  } catch (const std::exception& e) {
    log().warning(QStringLiteral("Could not list the open worksheets: ") + QString::fromUtf8(e.what()));
  }
  return names;
}

QString CloudAppManager::_cut_off_worksheets_note(const NodePtr& node) {
  const QStringList names = _open_worksheets_on(node);
  if (names.isEmpty()) return {};
  return QStringLiteral("These open worksheets run on this Cloud Worker and will be cut off from it:\n- ") +
         names.join(QStringLiteral("\n- ")) + QStringLiteral("\n\n");
}

bool CloudAppManager::_wait_for_vendor(const CloudInstanceTypeDef& instance_type) const {
  const CoreConf& conf = core_conf_glbl();
  if (conf.cloud__always_wait_until_cloud_vendor_ready) {
    log().debug(QStringLiteral("cloud__always_wait_until_cloud_vendor_ready=True"));
    return true;
  }
  if (conf.cloud__never_wait_until_cloud_vendor_ready) {
    log().debug(QStringLiteral("cloud__never_wait_until_cloud_vendor_ready=True"));
    return false;
  }
  if (instance_type.gpu_cores > 0) {
    log().debug(QStringLiteral("Will wait for cloud vendor ready since this is GPU instance"));
    return true;
  }
  return false;
}

void CloudAppManager::start_or_reboot(const NodePtr& node, bool reboot) {
  const QString verb = reboot ? QStringLiteral("reboot") : QStringLiteral("start");
  if (!node) {
    _alert_box->information(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to ") + verb +
                            QStringLiteral("."));
    return;
  }
  if (reboot) {
    node->set_ready(false);
    node->set_worker_id_list({});
    on_cloud_nodes_changed(node->region());
  }
  notifier_glbl().show_status_bar((reboot ? QStringLiteral("Rebooting ") : QStringLiteral("Starting ")) + node->name());
  const bool wait_for_vendor = _wait_for_vendor(node->instance_type_def());
  std::shared_ptr<CloudAuth> auth;
  QString username;
  if (const auto conf = get_default_cloud_conf()) {
    auth = conf->cloud_auth();
    username = conf->user_name;
  }
  auto* job = new StartNodeThread(_job_parent(), node->region(), auth, node->instance_id(), username, node->name(),
                                  wait_for_vendor, reboot, {}, QStringLiteral("Could not %1 Cloud Worker").arg(verb));
  _carry_launch_continuation(job);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_start_node_finished(t); });
}

void CloudAppManager::start_then(const NodePtr& node, LaunchReady on_ready) {
  _next_launch_on_ready = std::move(on_ready);
  start_or_reboot(node, false);
  // A start that began no job drops it.
  _next_launch_on_ready = {};
}

void CloudAppManager::_on_start_node_finished(TVXThread* thread) {
  auto* job = static_cast<StartNodeThread*>(thread);
  const RegionPtr region = job->region;
  std::exception_ptr error;
  try {
    notifier_glbl().notify_thread_result(job);
    int initial_wait = CoreDef::STARTING_NODE_INITIAL_SLEEP_SEC;
    if (region->cloud == QStringLiteral("local"))
      initial_wait = job->reboot ? CoreDef::RESTARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC
                                 : CoreDef::STARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC;
    // What waits for the worker goes on to its wait until ready.
    _next_launch_on_ready = _launch_continuations.take(thread);
    if (job->success())
      start_wait_node_until_ready_thread(region, job->instance_id, job->cloud_auth, job->username, job->node_name,
                                         initial_wait);
    _next_launch_on_ready = {};
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(region);
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::stop_node(const NodePtr& node) {
  const auto ssd = node->instance_type_def().local_ssd;
  const QString cut_off = _cut_off_worksheets_note(node);
  if (ssd != 0) {
    const auto answer = _alert_box->question(
        QStringLiteral("This Cloud Worker has ") + QString::number(ssd) +
            QStringLiteral("GB SSD temporary storage.\n\nStopping the Cloud Worker will most likely remove all data "
                           "in your temp folders. Your data in default (persistent EBS) drive will not be lost.\n\n") +
            cut_off + QStringLiteral("Would you like to stop this Cloud Worker?"),
        {}, QStringLiteral("Stopping Cloud Worker with local SSD"), std::nullopt, _alert_box->Yes | _alert_box->No,
        _alert_box->No);
    if (answer != _alert_box->Yes) return;
  } else if (!cut_off.isEmpty()) {
    const auto answer = _alert_box->question(cut_off + QStringLiteral("Would you like to stop this Cloud Worker?"), {},
                                             QStringLiteral("Stopping Cloud Worker"), std::nullopt,
                                             _alert_box->Yes | _alert_box->No, _alert_box->No);
    if (answer != _alert_box->Yes) return;
  }
  notifier_glbl().show_status_bar(QStringLiteral("Stopping ") + node->name());
  std::exception_ptr error;
  try {
    std::shared_ptr<CloudAuth> auth;
    QString username;
    if (const auto conf = get_default_cloud_conf()) {
      auth = conf->cloud_auth();
      username = conf->user_name;
    }
    node->set_ready(false);
    auto* job = new StopNodeThread(_job_parent(), node->region(), auth, node->instance_id(), username, {},
                                   QStringLiteral("Could not stop Cloud Worker"));
    _thread_manager.start_thread(job, [this](TVXThread* t) { _on_stop_node_finished(t); });
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(node->region());
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::_on_stop_node_finished(TVXThread* thread) {
  auto* job = static_cast<StopNodeThread*>(thread);
  notifier_glbl().notify_thread_result(job);
  on_cloud_nodes_changed(job->region);
  _schedule_new_job_to_refresh_nodes_after_terminate(job->region);
}

void CloudAppManager::terminate_node(const NodePtr& node) {
  if (!node->can_be_terminated()) {
    _alert_box->information(QStringLiteral("Cloud Worker is already terminated."));
    return;
  }
  const QString lines = std::dynamic_pointer_cast<LocalTestCloudNode>(node)
                            ? QString()
                            : QStringLiteral("Name: ") + node->name() + QStringLiteral("\nInstance-id: ") +
                                  node->instance_id() + QStringLiteral("\n\n");
  const auto answer = _alert_box->question(
      QStringLiteral("Would you like to continue terminating cloud worker?\n\n") + lines +
          _cut_off_worksheets_note(node) +
          QStringLiteral("Please note that you will lose the data on Cloud Worker's local disk."),
      {}, QStringLiteral("Terminating Cloud Worker"), std::nullopt, _alert_box->Yes | _alert_box->No, _alert_box->No);
  if (answer != _alert_box->Yes) return;
  std::exception_ptr error;
  try {
    notifier_glbl().show_status_bar(QStringLiteral("Terminating ") + node->name());
    std::shared_ptr<CloudAuth> auth;
    QString username;
    if (const auto conf = get_default_cloud_conf()) {
      auth = conf->cloud_auth();
      username = conf->user_name;
    }
    auto* job = new TerminateNodeThread(_job_parent(), node->region(), auth, node->instance_id(), username,
                                        QStringLiteral("user_requested"), {},
                                        QStringLiteral("Could not terminate Cloud Worker"));
    _thread_manager.start_thread(job, [this](TVXThread* t) { _on_terminate_node_finished(t); });
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(node->region());
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::_on_terminate_node_finished(TVXThread* thread) {
  auto* job = static_cast<TerminateNodeThread*>(thread);
  const RegionPtr region = job->region;
  std::exception_ptr error;
  try {
    notifier_glbl().notify_thread_result(job);
    refresh_nodes_async(region);
    _schedule_new_job_to_refresh_nodes_after_terminate(region);
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(region);
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::_schedule_new_job_to_refresh_nodes_after_terminate(const RegionPtr& region) {
  const int seconds =
      region->is_local_container() ? CHECK_AGAIN_AFTER_TERMINATE_SEC_LOCAL_CONTAINER : CHECK_AGAIN_AFTER_TERMINATE_SEC;
  QTimer::singleShot(seconds * 1000, this, [this, region] { refresh_nodes_async(region); });
}

void CloudAppManager::reset_node(const NodePtr& node) {
  if (!node->ready()) {
    _alert_box->information(
        QStringLiteral("Cloud Worker is not in ready state. Please wait until it is ready or reboot instead"));
    return;
  }
  const auto answer = _alert_box->question(
      QStringLiteral("Resetting a Cloud Worker will terminate all active processes and free up memory.\n\n") +
          _cut_off_worksheets_note(node) + QStringLiteral("Would you like to continue resetting?"),
      {}, QStringLiteral("Reset?"), std::nullopt, _alert_box->Yes | _alert_box->No, _alert_box->Yes);
  if (answer == _alert_box->Yes) restart_service(node);
}

void CloudAppManager::restart_service(const NodePtr& node) {
  std::exception_ptr error;
  try {
    notifier_glbl().show_status_bar(QStringLiteral("Resetting Cloud Worker service .."));
    node->set_ready(false);
    api_manager_glbl().flush_webs_client_pool(node->uuid());
    const OPResult r =
        api_manager_glbl().restart_node_svc(node, QStringLiteral("Service restart requested by the user"));
    if (!r.success) notifier_glbl().popup_error(QStringLiteral("Could not reset Cloud Worker service"), r.details);
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(node->region());
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::replicate_node(const NodePtr& source_node, const NodePtr& target_node) {
  notifier_glbl().show_status_bar(QStringLiteral("Replicating ..."));
  auto* job = new ReplicateNodeThread(_job_parent(), source_node, target_node);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_replicate_node_finished(t); });
}

void CloudAppManager::_on_replicate_node_finished(TVXThread* thread) {
  NotifyOptions o;
  if (thread->success()) o.intro_msg = QStringLiteral("Replicating Cloud Worker finished successfully");
  notifier_glbl().notify_thread_result(thread, o);
}
