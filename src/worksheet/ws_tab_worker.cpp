// The worksheet's Cloud Worker set-up: the worker configuration dialog and what it hands back (a reload or a
// reconfiguration that replaces the tab), the upload question, the heartbeat with the worker and its statistics.
#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/node_heart_beat_thread.h"
#include "worksheet/reconfigure_worksheet_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

const QString CLOUD_PIXMAP = QStringLiteral(":/rc/img/toolbar/cloud.png");
constexpr int WORKER_PROCESS_RETRY_MSEC = 100;
// How often a command waiting for the replacing tab's dialogs to close looks again.
constexpr int COMMAND_AFTER_MOVE_WAIT_MSEC = 250;
constexpr int COMMAND_AFTER_MOVE_GIVE_UP_MSEC = 10 * 60 * 1000;
// Rebuilt worksheets that fail to load in a row before a lost worksheet stops trying by itself.
constexpr int MAX_FAILED_REBUILDS = 3;
// Worksheets of one worker that lose their processes within this time (a restarted service) share one box.
constexpr int GONE_NOTICE_QUIET_SEC = 60;
// How the worksheet manager's load of a worksheet file names a source it could not read here.
const QString UNREAD_SOURCE_WARNING = QStringLiteral("Could not read the original data source ");

QString worker_key(const std::shared_ptr<CloudNode>& node) { return node ? node->instance_id() : QString(); }

// Notices about a worker are never stacked over another dialog.
bool dialog_open() { return QApplication::activeModalWidget() != nullptr; }

// The worksheet whose "Working offline" box speaks for its worker, by worker.
QHash<QString, QPointer<WSTab>>& offline_notice_owners() {
  static QHash<QString, QPointer<WSTab>> owners;
  return owners;
}

// When each worker's last "Worker process ended" box was shown.
QHash<QString, QDateTime>& gone_notices() {
  static QHash<QString, QDateTime> shown;
  return shown;
}

bool same_worker(const std::shared_ptr<CloudNode>& a, const std::shared_ptr<CloudNode>& b) {
  return a->instance_id() == b->instance_id();
}

// An S3 source that holds no keys of its own; only such a source takes the default account's keys.
bool s3_without_keys(const ConnConf& conn_conf) {
  if (conn_conf.conn_type != TVXConn::S3) return false;
  const auto* s3 = dynamic_cast<const S3ConnConf*>(&conn_conf);
  return s3 && s3->aws_access_key_id.isEmpty() && s3->aws_secret_access_key.isEmpty();
}

}  // namespace

// ---- derived values

ConnConfPtr WSTab::_original_conn_conf() const {
  if (auto ws = core->wsm->ws())
    if (ConnConfPtr load = ws->load_step_conn_conf()) return load;
  return core->conn_conf;
}

bool WSTab::_has_loadable_original_conn_conf() const {
  const ConnConfPtr original = _original_conn_conf();
  if (!original) return false;
  if (core->conn_conf && *original == *core->conn_conf) return false;
  return original->conn_type != TVXConn::LOCAL_FILE && original->conn_type != TVXConn::IN_MEMORY;
}

std::optional<QList<Step>> WSTab::_get_existing_steps() const {
  // A rebuilt worksheet holds only its load until its replay got through; the full list stands until then.
  if (core->pending_replay_steps) return core->pending_replay_steps;
  auto ws = core->wsm->ws();
  if (!ws) return std::nullopt;
  const QList<Step> steps = ws->step_list();
  if (steps.size() <= 1 || steps.first().step_type != StepType::LOAD) return std::nullopt;
  return steps.mid(1);
}

bool WSTab::_shows_cached_data() const {
  auto ws = core->wsm->ws();
  return ws && ws->original_df();
}

OPResult WSTab::_without_worker_source_warning(const OPResult& result) const {
  if (_shows_cached_data() || !_has_loadable_original_conn_conf()) return result;
  OPResult out = result;
  const auto unread = [](const QString& line) { return line.startsWith(UNREAD_SOURCE_WARNING); };
  out.msgs.removeIf(unread);
  QStringList lines = out.msg.split(u'\n');
  lines.removeIf(unread);
  out.msg = lines.join(u'\n');
  return out;
}

// ---- the dialog

void WSTab::_on_cloud_worker_config_clicked() {
  CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
  if (!core->node)
    task = _has_loadable_original_conn_conf() ? CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE
                                              : CloudWorkerConfigTask::UPLOAD_TO_CLOUD;
  start_cloud_worker_config_task(task);
}

void WSTab::start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then) {
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  std::optional<int> worker_id;
  if (auto client = core->wsm->webs_client()) worker_id = client->worker_id();
  _start_refresh_node_memory_stat_thread();
  // The dialog edits copies: the worksheet's own records change only through a reload or a new tab.
  const ConnConfPtr original = _original_conn_conf();
  QPointer<WSTab> self(this);
  WSWorkerConfig::get().cloud_worker_config(mainwnd(), tab_id, original ? original->clone() : nullptr,
                                            std::make_shared<SamplingSettings>(sampling_settings()), task,
                                            core->wsm->node(), worker_id,
                                            [self, then](const CloudWorkerConfigChoice& choice) {
                                              if (!self || self->state() == TabState::DELETED) return;
                                              self->_command_after_move = then;
                                              self->_on_cloud_worker_config_ok(choice);
                                              self->_command_after_move = {};
                                            });
}

void WSTab::_on_cloud_worker_config_ok(const CloudWorkerConfigChoice& dialog) {
  if (dialog.reload_requested) {
    _on_cloud_reload();
    return;
  }
  std::shared_ptr<CloudNode> node = core->node;
  const std::shared_ptr<CloudNode>& selected = dialog.selected_node;
  const bool node_changed = selected && (!node || !same_worker(node, selected));
  if (node_changed) node = selected;
  const bool sampling_changed = sampling_settings() != dialog.sampling_settings;
  const ConnConfPtr original = _original_conn_conf();
  const bool source_changed = dialog.conn_conf && (!original || *original != *dialog.conn_conf);
  if (sampling_changed || node_changed || source_changed || dialog.replicate_requested)
    _reconfigure_worksheet(node, dialog.sampling_settings, dialog.conn_conf,
                           dialog.task == CloudWorkerConfigTask::UPLOAD_TO_CLOUD, dialog.replicate_requested);
}

void WSTab::_on_cloud_reload() {
  notifier().show_status_bar(QStringLiteral("Reloading fresh data from Cloud Worker"));
  // A fetch beside a running step would race it for the worksheet.
  if (!_ws_ready_check()) return;
  core->_start_get_df_thread(false, QStringLiteral("Reloading fresh data from Cloud Worker completed"));
}

bool WSTab::_reopen_on_saved_worker() {
  if (core->node || !_is_worksheet_file() || !_has_loadable_original_conn_conf()) return false;
  const std::optional<WsFileWorker> saved = core->wsm->saved_worker();
  if (!saved) return false;
  const std::shared_ptr<CloudRegion> region = CloudRegions::find_with_hash_key(saved->region_key);
  if (!region) return false;
  std::shared_ptr<CloudNode> worker;
  try {
    worker = core->wsm->api_manager().cloud_manager().find_node_by_instance_id(saved->instance_id, region);
  } catch (...) {
    logger().error(QStringLiteral("Could not look up the Cloud Worker %1").arg(saved->instance_id), true);
    return false;
  }
  // A stopped or replaced worker leaves the choice to the user.
  if (!worker || !worker->ready()) return false;
  notifier().show_status_bar(QStringLiteral("Reopening %1 on its Cloud Worker %2").arg(tab_name(), worker->name()));
  _reconfigure_worksheet(worker, sampling_settings(), _original_conn_conf(), false, false);
  return true;
}

// ---- reconfiguration

void WSTab::_reconfigure_worksheet(std::shared_ptr<CloudNode> node, const SamplingSettings& sampling_settings,
                                   ConnConfPtr conn_conf, bool requires_cloud_upload, bool replicate,
                                   std::optional<QList<Step>> steps) {
  const std::optional<QList<Step>> existing_steps = steps ? steps : _get_existing_steps();
  if (!conn_conf) conn_conf = _original_conn_conf();
  if (!conn_conf) return;
  // Work on a copy: the worksheet's record changes only by the replacing tab.
  conn_conf = conn_conf->clone();
  // The default account's keys serve only an S3 source that has none of its own.
  if (s3_without_keys(*conn_conf)) {
    if (const std::optional<CloudConf> conf = CloudWorkerServices::get().get_default_cloud_conf())
      if (auto auth = conf->cloud_auth()) conn_conf = conn_conf->copy_with_credentials(auth->to_dict());
  }
  _start_reconfigure_worksheet_thread(conn_conf, sampling_settings, node, existing_steps, requires_cloud_upload,
                                      replicate);
}

void WSTab::start_reconfigure_worksheet(ConnConfPtr conn_conf,
                                        std::shared_ptr<const SamplingSettings> sampling_settings,
                                        std::shared_ptr<CloudNode> node, bool requires_cloud_upload, bool replicate) {
  _start_reconfigure_worksheet_thread(conn_conf, sampling_settings ? *sampling_settings : this->sampling_settings(),
                                      node, _get_existing_steps(), requires_cloud_upload, replicate);
}

void WSTab::_start_reconfigure_worksheet_thread(const ConnConfPtr& conn_conf, const SamplingSettings& sampling_settings,
                                                const std::shared_ptr<CloudNode>& node,
                                                const std::optional<QList<Step>>& existing_steps,
                                                bool requires_cloud_upload, bool replicate) {
  if (!conn_conf) return;
  if (reconfigure_observer_for_tests)
    reconfigure_observer_for_tests(conn_conf, sampling_settings, node, existing_steps.value_or(QList<Step>{}));
  if (requires_cloud_upload && !node) {
    if (alert_box) alert_box->information(NO_UPLOAD_WORKER_MSG);
    return;
  }
  if (!_ws_ready_check()) return;
  // The job gets its own copy with the chosen sampling; no caller's record is written.
  ConnConfPtr job_conn_conf = conn_conf->clone();
  job_conn_conf->sampling_method = sampling_settings.sampling_technique;
  job_conn_conf->sample_size_app = sampling_settings.sample_size_app;
  job_conn_conf->sample_size = sampling_settings.sample_size_node;
  if (requires_cloud_upload) notifier().show_status_bar(QStringLiteral("Uploading file to Cloud Worker..."));
  // The replacing tab carries out the command that asked for the move.
  if (_command_after_move) _commands_after_replace().insert(tab_id, std::exchange(_command_after_move, {}));
  auto* job = new ReconfigureWorksheetThread(
      mainwnd(), std::move(job_conn_conf), std::make_shared<const SamplingSettings>(sampling_settings), tab_id,
      tab_name(), requires_cloud_upload, node, existing_steps, replicate,
      QStringLiteral("Completed reconfiguring worker."),
      QStringLiteral("Could not reconfigure worker. Is your Cloud Worker ready? Please consider resetting / rebooting "
                     "if the problem persists."));
  core->start_ws_job(job, [this](TVXThread* t) {
    _reconfigure_worksheet_thread_finished(static_cast<ReconfigureWorksheetThread*>(t));
  });
}

void WSTab::_reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread* reconfigure_worksheet_thread) {
  notifier().notify_thread_result(reconfigure_worksheet_thread);
  // A rebuild that could not start may be tried again by the next job that finds the process gone.
  if (!reconfigure_worksheet_thread->success()) {
    core->_worker_process_gone = false;
    _commands_after_replace().remove(tab_id);
  }
  if (!reconfigure_worksheet_thread->success() || !reconfigure_worksheet_thread->requires_cloud_upload) return;
  if (!alert_box) return;
  alert_box->information(QStringLiteral("Your data is uploaded to the Cloud Worker, and you can use advanced features "
                                        "that require the cloud.\n\nNew file location on Cloud Worker: ") +
                             reconfigure_worksheet_thread->upload_node_file_path.value_or(QString()),
                         {}, QStringLiteral("Upload completed"), std::nullopt, CLOUD_PIXMAP);
}

QHash<int, WSTab::CommandAfterMove>& WSTab::_commands_after_replace() {
  static QHash<int, CommandAfterMove> commands;
  return commands;
}

void WSTab::_run_command_after_replace(int replaced_tab_id, bool success) {
  CommandAfterMove command = _commands_after_replace().take(replaced_tab_id);
  if (command && success) _carry_out_when_free(std::move(command), 0);
}

void WSTab::_carry_out_when_free(CommandAfterMove command, int waited_msec) {
  // Never over another dialog (the upload's box, a load warning) nor beside a running step: it waits for them.
  QTimer::singleShot(COMMAND_AFTER_MOVE_WAIT_MSEC, this, [this, command, waited_msec] {
    if (state() == TabState::DELETED) return;
    if (!QApplication::activeModalWidget() && ready()) {
      command(*this);
      return;
    }
    if (waited_msec >= COMMAND_AFTER_MOVE_GIVE_UP_MSEC) {
      notifier().show_status_bar(tab_name() +
                                 QStringLiteral(" moved to its Cloud Worker; please run the command again."));
      return;
    }
    _carry_out_when_free(command, waited_msec + COMMAND_AFTER_MOVE_WAIT_MSEC);
  });
}

bool WSTab::ask_for_uploading_file_to_cloud_node() {
  if (!alert_box) return false;
  const auto answer = alert_box->question(UPLOAD_QUESTION, {}, QStringLiteral("Cloud Worker required"), std::nullopt,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, CLOUD_PIXMAP);
  return answer == QMessageBox::Yes;
}

// ---- heartbeat and worker statistics

void WSTab::_start_node_heart_beat_thread() {
  if (!core->node) return;
  if (!core->keep_heart_beat_on) {
    _heart_beat_thread_finished();
    return;
  }
  if (heart_beat_observer_for_tests) heart_beat_observer_for_tests(this);
  auto* job = new NodeHeartBeatThread(mainwnd(), core->wsm);
  // The job outlives a closed tab; its result then reaches nobody.
  thread_manager->start_thread(
      job,
      [self = QPointer<WSTab>(this)](TVXThread* t) {
        if (self) self->_heart_beat_thread_finished(static_cast<NodeHeartBeatThread*>(t));
      },
      false);
}

void WSTab::_heart_beat_thread_finished(NodeHeartBeatThread* node_heart_beat_thread) {
  if (state() == TabState::DELETED) return;
  if (node_heart_beat_thread) {
    try {
      if (core->_note_worker_process_gone(node_heart_beat_thread->op_result)) {
        // The worker answered: the worksheet is rebuilt there rather than counted offline.
        heart_beat_concurrent_failures = 0;
      } else if (node_heart_beat_thread->success()) {
        if (heart_beat_warned_user) {
          const double minutes =
              std::round(heart_beat_concurrent_failures * double(WS_NODE_HEARTBEAT_SEC) / 60.0 * 10.0) / 10.0;
          const QString text = tab_name() + QStringLiteral(" worksheet is back online after ") +
                               QString::number(minutes, 'f', 1) + QStringLiteral(" minutes of staying offline.");
          heart_beat_warned_user = false;
          // Only the worksheet that told the worker was offline tells it is back.
          const bool owned = _offline_notice_shown;
          _offline_notice_shown = false;
          if (owned) offline_notice_owners().remove(worker_key(core->node));
          if (owned && alert_box && !dialog_open())
            alert_box->information(text, {}, QStringLiteral("Working online"));
          else
            notifier().show_status_bar(text);
        }
        heart_beat_concurrent_failures = 0;
      } else {
        ++heart_beat_concurrent_failures;
        // The Cloud Workers views learn at once that the worker may be gone.
        if (heart_beat_concurrent_failures == 1) _start_refresh_node_memory_stat_thread();
        if (heart_beat_concurrent_failures >= WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT && !heart_beat_warned_user) {
          heart_beat_warned_user = true;
          const QString text = tab_name() + QStringLiteral(
                                                " worksheet cannot connect to its Cloud Worker.\n\nSome advanced "
                                                "functionality will not be available until the worksheet is back "
                                                "online.");
          // One box per worker, never over another dialog; the other worksheets say it in the status bar.
          const QString key = worker_key(core->node);
          const QPointer<WSTab> owner = offline_notice_owners().value(key);
          const bool told =
              owner && owner != this && owner->state() != TabState::DELETED && owner->_offline_notice_shown;
          if (!told && alert_box && !dialog_open()) {
            offline_notice_owners().insert(key, this);
            _offline_notice_shown = true;
            alert_box->information(text, {}, QStringLiteral("Working offline"));
          } else {
            notifier().show_status_bar_warning(text.section(u'\n', 0, 0));
          }
        }
      }
    } catch (const std::exception& e) {
      logger().error(QStringLiteral("Heart beat process error: ") + QString::fromUtf8(e.what()), true);
      notifier().show_status_bar(
          QStringLiteral("Could not process cloud worker heartbeat. Please consider restarting your app"));
    }
  }
  // A box may have been open long enough for the tab to be closed meanwhile.
  if (state() == TabState::DELETED) return;
  const int msec = heart_beat_msec_for_tests > 0 ? heart_beat_msec_for_tests : WS_NODE_HEARTBEAT_SEC * 1000;
  // The timer goes with the tab: a destroyed tab is never called back.
  if (core->keep_heart_beat_on)
    QTimer::singleShot(msec, this, [this] { _start_node_heart_beat_thread(); });
  else
    QTimer::singleShot(msec, this, [this] { _heart_beat_thread_finished(); });
}

void WSTab::_on_worker_process_gone() {
  if (state() == TabState::DELETED || !core->node) return;
  // The job that found it hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (state() == TabState::DELETED) return;
    if (!core->ready()) {
      _on_worker_process_gone();
      return;
    }
    const QString worker = core->node->name().isEmpty() ? core->node->instance_id() : core->node->name();
    rebuild_on_new_worker_process();
    const QString text = tab_name() + QStringLiteral(" worksheet lost its worker process on Cloud Worker ") + worker +
                         QStringLiteral(
                             ".\n\nA new worker process is being started on the same Cloud Worker, and "
                             "the worksheet's steps are applied again there.");
    QDateTime& last = gone_notices()[worker_key(core->node)];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool recent = last.isValid() && last.secsTo(now) < GONE_NOTICE_QUIET_SEC;
    if (!recent && alert_box && !dialog_open()) {
      last = now;
      alert_box->information(text, {}, WORKER_PROCESS_GONE_TITLE, std::nullopt, CLOUD_PIXMAP);
    } else {
      notifier().show_status_bar(text.section(u'\n', 0, 0));
    }
  });
}

void WSTab::_on_worker_steps_stopped() {
  if (state() == TabState::DELETED || !core->node) return;
  notifier().show_status_bar(QStringLiteral("Step stopped; rebuilding the worksheet on a new worker process.."));
  // The stopped run hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (state() == TabState::DELETED) return;
    if (!core->ready()) {
      _on_worker_steps_stopped();
      return;
    }
    core->_keep_steps_before_stopped_batch();
    // The rebuilt worksheet records the stop in its activity and says it once it is free.
    _command_after_move = [](WSTab& rebuilt) {
      if (rebuilt.wsm()->ws()) rebuilt.wsm()->add_sys_log_err(WSTabCore::WORKER_STEPS_STOPPED_MSG);
      rebuilt._refresh_activity_pane();
      notifier().show_status_bar(WSTabCore::WORKER_STEPS_STOPPED_MSG);
    };
    rebuild_on_new_worker_process();
    _command_after_move = {};
  });
}

void WSTab::rebuild_on_new_worker_process() {
  if (state() == TabState::DELETED || !core->node) return;
  const QString worker = core->node->name().isEmpty() ? core->node->instance_id() : core->node->name();
  logger().warning(QStringLiteral("Re-creating the worker process of %1 on %2").arg(tab_name(), worker));
  QList<Step> steps = core->_unsent_node_reset ? QList<Step>{} : _get_existing_steps().value_or(QList<Step>{});
  steps.append(core->_unsent_node_steps);
  core->_unsent_node_steps.clear();
  core->_unsent_node_reset = false;
  // Kept whole on this worksheet until its replacement has taken over: a replacement whose load fails hands
  // the rebuild back here.
  core->pending_replay_steps = steps;
  _watch_rebuild();
  _reconfigure_worksheet(core->node, sampling_settings(), nullptr, false, false, steps);
}

void WSTab::_watch_rebuild() {
  auto* hub = signal_hub();
  if (!hub || _rebuild_watch) return;
  _rebuild_watch = hub->connect_to_on_replace_datasheet_tab_finished(
      [self = QPointer<WSTab>(this)](int old_id, int, bool success, bool) {
        if (!self || old_id != self->tab_id || self->state() == TabState::DELETED) return;
        QObject::disconnect(self->_rebuild_watch);
        self->_rebuild_watch = {};
        if (success) {
          self->_failed_rebuilds = 0;
          return;
        }
        // The rebuilt worksheet did not load (its new worker process lost too): this one tries again, a few
        // times, and then waits for the next command to find the process gone.
        if (++self->_failed_rebuilds < MAX_FAILED_REBUILDS) {
          self->_on_worker_process_gone();
          return;
        }
        self->_failed_rebuilds = 0;
        self->core->_worker_process_gone = false;
        notifier().show_status_bar_warning(self->tab_name() +
                                           QStringLiteral(" worksheet could not be rebuilt on a new worker process"));
      });
}

void WSTab::_start_refresh_node_memory_stat_thread() {
  auto node = core->wsm->node();
  if (!node) return;
  CloudWorkerServices::get().refresh_node_system_stat(node);
}
