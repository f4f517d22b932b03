// The worksheet's Cloud Worker set-up: the worker configuration dialog and what it hands back (a reload or a
// reconfiguration that replaces the tab), the offer to load from the original source, the heartbeat with the
// worker and its statistics, and the rebuild on a new worker process.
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
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_worker_link.h"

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
QHash<QString, QPointer<WSWorkerLink>>& offline_notice_owners() {
  static QHash<QString, QPointer<WSWorkerLink>> owners;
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

WSWorkerLink::WSWorkerLink(WSTab& tab) : _tab(tab) {}

WSWorkerLink::~WSWorkerLink() = default;

// ---- derived values

ConnConfPtr WSWorkerLink::_original_conn_conf() const {
  if (auto ws = _tab.core->wsm->ws())
    if (ConnConfPtr load = ws->load_step_conn_conf()) return load;
  return _tab.core->conn_conf;
}

bool WSWorkerLink::_has_loadable_original_conn_conf() const {
  const ConnConfPtr original = _original_conn_conf();
  if (!original) return false;
  if (_tab.core->conn_conf && *original == *_tab.core->conn_conf) return false;
  return original->conn_type != TVXConn::LOCAL_FILE && original->conn_type != TVXConn::IN_MEMORY;
}

std::optional<QList<Step>> WSWorkerLink::_get_existing_steps() const {
  // A rebuilt worksheet holds only its load until its replay got through; the full list stands until then.
  if (_tab.core->pending_replay_steps) return _tab.core->pending_replay_steps;
  auto ws = _tab.core->wsm->ws();
  if (!ws) return std::nullopt;
  const QList<Step> steps = ws->step_list();
  if (steps.size() <= 1 || steps.first().step_type != StepType::LOAD) return std::nullopt;
  return steps.mid(1);
}

bool WSWorkerLink::_shows_cached_data() const {
  auto ws = _tab.core->wsm->ws();
  return ws && ws->original_df();
}

OPResult WSWorkerLink::_without_worker_source_warning(const OPResult& result) const {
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

void WSWorkerLink::_on_cloud_worker_config_clicked() {
  CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
  if (!_tab.core->node)
    task = _has_loadable_original_conn_conf() ? CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE
                                              : CloudWorkerConfigTask::UPLOAD_TO_CLOUD;
  start_cloud_worker_config_task(task);
}

void WSWorkerLink::start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then) {
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  std::optional<int> worker_id;
  if (auto client = _tab.core->wsm->webs_client()) worker_id = client->worker_id();
  _start_refresh_node_memory_stat_thread();
  // The dialog edits copies: the worksheet's own records change only through a reload or a new tab.
  const ConnConfPtr original = _original_conn_conf();
  QPointer<WSWorkerLink> self(this);
  WSWorkerConfig::get().cloud_worker_config(_tab.mainwnd(), _tab.tab_id, original ? original->clone() : nullptr,
                                            std::make_shared<SamplingSettings>(_tab.sampling_settings()), task,
                                            _tab.core->wsm->node(), worker_id,
                                            [self, then](const CloudWorkerConfigChoice& choice) {
                                              if (!self || self->_tab.state() == TabState::DELETED) return;
                                              self->_command_after_move = then;
                                              self->_on_cloud_worker_config_ok(choice);
                                              self->_command_after_move = {};
                                            });
}

void WSWorkerLink::_on_cloud_worker_config_ok(const CloudWorkerConfigChoice& dialog) {
  if (dialog.reload_requested) {
    _on_cloud_reload();
    return;
  }
  std::shared_ptr<CloudNode> node = _tab.core->node;
  const std::shared_ptr<CloudNode>& selected = dialog.selected_node;
  const bool node_changed = selected && (!node || !same_worker(node, selected));
  if (node_changed) node = selected;
  const bool sampling_changed = _tab.sampling_settings() != dialog.sampling_settings;
  const ConnConfPtr original = _original_conn_conf();
  const bool source_changed = dialog.conn_conf && (!original || *original != *dialog.conn_conf);
  if (sampling_changed || node_changed || source_changed || dialog.replicate_requested)
    _reconfigure_worksheet(node, dialog.sampling_settings, dialog.conn_conf,
                           dialog.task == CloudWorkerConfigTask::UPLOAD_TO_CLOUD, dialog.replicate_requested);
}

void WSWorkerLink::_on_cloud_reload() {
  Tab::notifier().show_status_bar(QStringLiteral("Reloading fresh data from Cloud Worker"));
  // A fetch beside a running step would race it for the worksheet.
  if (!_tab.core->_ws_ready_check()) return;
  _tab.core->_start_get_df_thread(false, QStringLiteral("Reloading fresh data from Cloud Worker completed"));
}

bool WSWorkerLink::_reopen_on_saved_worker(std::shared_ptr<CloudNode>* stopped) {
  if (_tab.core->node || !_tab._is_worksheet_file() || !_has_loadable_original_conn_conf()) return false;
  const std::optional<WsFileWorker> saved = _tab.core->wsm->saved_worker();
  if (!saved) return false;
  const std::shared_ptr<CloudRegion> region = CloudRegions::find_with_hash_key(saved->region_key);
  if (!region) return false;
  std::shared_ptr<CloudNode> worker;
  try {
    worker = _tab.core->wsm->api_manager().cloud_manager().find_node_by_instance_id(saved->instance_id, region);
  } catch (...) {
    Tab::logger().error(QStringLiteral("Could not look up the Cloud Worker %1").arg(saved->instance_id), true);
    return false;
  }
  // A stopped or replaced worker leaves the choice to the user.
  if (!worker) return false;
  if (!worker->ready()) {
    if (stopped) *stopped = worker;
    return false;
  }
  Tab::notifier().show_status_bar(
      QStringLiteral("Reopening %1 on its Cloud Worker %2").arg(_tab.tab_name(), worker->name()));
  _reconfigure_worksheet(worker, _tab.sampling_settings(), _original_conn_conf(), false, false);
  return true;
}

bool WSWorkerLink::_ask_to_resume_saved_worker(const std::shared_ptr<CloudNode>& worker) {
  if (!_tab.alert_box) return false;
  const auto answer = _tab.alert_box->question(
      QStringLiteral("The data of this worksheet is on its Cloud Worker %1, which is stopped; a new Cloud Worker "
                     "has none of its files.\n\nResume %1 and reopen the worksheet there once it is ready?")
          .arg(worker->name()),
      {}, RESUME_SAVED_WORKER_TITLE.arg(worker->name()), std::nullopt, QMessageBox::Yes | QMessageBox::No,
      QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return false;
  Tab::notifier().show_status_bar(
      QStringLiteral("Resuming %1; %2 reopens there once it is ready").arg(worker->name(), _tab.tab_name()));
  CloudWorkerServices::get().start_worker(worker);
  return true;
}

void WSWorkerLink::_watch_saved_worker() {
  if (_saved_worker_watch) return;
  auto* timer = new QTimer(this);
  timer->setInterval(SAVED_WORKER_WATCH_MSEC);
  _saved_worker_watch = timer;
  connect(timer, &QTimer::timeout, this, [this, timer] {
    if (_tab.state() == TabState::DELETED || _tab.core->node) {
      timer->deleteLater();
      return;
    }
    // A dialog or a running job keeps the tab as it is; the next round looks again.
    if (QApplication::activeModalWidget() || !_tab.ready()) return;
    std::shared_ptr<CloudNode> stopped;
    if (_reopen_on_saved_worker(&stopped) || !stopped) timer->deleteLater();
  });
  timer->start();
}

void WSWorkerLink::_check_to_load_from_original_source() {
  std::shared_ptr<CloudNode> stopped;
  if (_reopen_on_saved_worker(&stopped)) return;
  // The tab waits for its own worker, resumed here or from the Cloud Workers tab.
  if (stopped) {
    _watch_saved_worker();
    if (_ask_to_resume_saved_worker(stopped)) return;
  }
  if (!_has_loadable_original_conn_conf() || !_tab.alert_box) return;
  const ConnConfPtr original = _original_conn_conf();
  const auto answer = _tab.alert_box->question(
      (_shows_cached_data() ? QStringLiteral("Displaying cached data inside the saved worksheet file.\n\nWould you "
                                             "like to load fresh data from the below data source and re-apply steps?")
                            : NO_CACHED_DATA_QUESTION) +
          QStringLiteral("\n\n") + original->friendly_long_desc(),
      {}, QStringLiteral("Load data from its original source?"), std::nullopt, QMessageBox::Yes | QMessageBox::No,
      QMessageBox::Yes);
  if (answer == QMessageBox::Yes) start_cloud_worker_config_task(CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE);
}

// ---- reconfiguration

void WSWorkerLink::_reconfigure_worksheet(std::shared_ptr<CloudNode> node, const SamplingSettings& sampling_settings,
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

void WSWorkerLink::start_reconfigure_worksheet(ConnConfPtr conn_conf,
                                               std::shared_ptr<const SamplingSettings> sampling_settings,
                                               std::shared_ptr<CloudNode> node, bool requires_cloud_upload,
                                               bool replicate) {
  _start_reconfigure_worksheet_thread(conn_conf, sampling_settings ? *sampling_settings : _tab.sampling_settings(),
                                      node, _get_existing_steps(), requires_cloud_upload, replicate);
}

void WSWorkerLink::_start_reconfigure_worksheet_thread(const ConnConfPtr& conn_conf,
                                                       const SamplingSettings& sampling_settings,
                                                       const std::shared_ptr<CloudNode>& node,
                                                       const std::optional<QList<Step>>& existing_steps,
                                                       bool requires_cloud_upload, bool replicate) {
  if (!conn_conf) return;
  if (reconfigure_observer_for_tests)
    reconfigure_observer_for_tests(conn_conf, sampling_settings, node, existing_steps.value_or(QList<Step>{}));
  if (requires_cloud_upload && !node) {
    if (_tab.alert_box) _tab.alert_box->information(NO_UPLOAD_WORKER_MSG);
    return;
  }
  if (!_tab.core->_ws_ready_check()) return;
  // The job gets its own copy with the chosen sampling; no caller's record is written.
  ConnConfPtr job_conn_conf = conn_conf->clone();
  job_conn_conf->sampling_method = sampling_settings.sampling_technique;
  job_conn_conf->sample_size_app = sampling_settings.sample_size_app;
  job_conn_conf->sample_size = sampling_settings.sample_size_node;
  if (requires_cloud_upload) Tab::notifier().show_status_bar(QStringLiteral("Uploading file to Cloud Worker..."));
  // The replacing tab carries out the command that asked for the move.
  if (_command_after_move) _commands_after_replace().insert(_tab.tab_id, std::exchange(_command_after_move, {}));
  auto* job = new ReconfigureWorksheetThread(
      _tab.mainwnd(), std::move(job_conn_conf), std::make_shared<const SamplingSettings>(sampling_settings),
      _tab.tab_id, _tab.tab_name(), requires_cloud_upload, node, existing_steps, replicate,
      QStringLiteral("Completed reconfiguring worker."),
      QStringLiteral("Could not reconfigure worker. Is your Cloud Worker ready? Please consider resetting / rebooting "
                     "if the problem persists."));
  _tab.core->start_ws_job(job, [this](TVXThread* t) {
    _reconfigure_worksheet_thread_finished(static_cast<ReconfigureWorksheetThread*>(t));
  });
}

void WSWorkerLink::_reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread* reconfigure_worksheet_thread) {
  Tab::notifier().notify_thread_result(reconfigure_worksheet_thread);
  // A rebuild that could not start may be tried again by the next job that finds the process gone.
  if (!reconfigure_worksheet_thread->success()) {
    _tab.core->_worker_process_gone = false;
    _commands_after_replace().remove(_tab.tab_id);
  }
  if (!reconfigure_worksheet_thread->success() || !reconfigure_worksheet_thread->requires_cloud_upload) return;
  if (!_tab.alert_box) return;
  _tab.alert_box->information(
      QStringLiteral("Your data is uploaded to the Cloud Worker, and you can use advanced features "
                     "that require the cloud.\n\nNew file location on Cloud Worker: ") +
          reconfigure_worksheet_thread->upload_node_file_path.value_or(QString()),
      {}, QStringLiteral("Upload completed"), std::nullopt, CLOUD_PIXMAP);
}

QHash<int, WSWorkerLink::CommandAfterMove>& WSWorkerLink::_commands_after_replace() {
  static QHash<int, CommandAfterMove> commands;
  return commands;
}

void WSWorkerLink::_run_command_after_replace(int replaced_tab_id, bool success) {
  CommandAfterMove command = _commands_after_replace().take(replaced_tab_id);
  if (command && success) _carry_out_when_free(std::move(command), 0);
}

void WSWorkerLink::_carry_out_when_free(CommandAfterMove command, int waited_msec) {
  // Never over another dialog (the upload's box, a load warning) nor beside a running step: it waits for them.
  QTimer::singleShot(COMMAND_AFTER_MOVE_WAIT_MSEC, this, [this, command, waited_msec] {
    if (_tab.state() == TabState::DELETED) return;
    if (!QApplication::activeModalWidget() && _tab.ready()) {
      command(_tab);
      return;
    }
    if (waited_msec >= COMMAND_AFTER_MOVE_GIVE_UP_MSEC) {
      Tab::notifier().show_status_bar(_tab.tab_name() +
                                      QStringLiteral(" moved to its Cloud Worker; please run the command again."));
      return;
    }
    _carry_out_when_free(command, waited_msec + COMMAND_AFTER_MOVE_WAIT_MSEC);
  });
}

// ---- heartbeat and worker statistics

void WSWorkerLink::_start_node_heart_beat_thread() {
  if (!_tab.core->node) return;
  if (!_tab.core->keep_heart_beat_on) {
    _heart_beat_thread_finished();
    return;
  }
  if (heart_beat_observer_for_tests) heart_beat_observer_for_tests(&_tab);
  auto* job = new NodeHeartBeatThread(_tab.mainwnd(), _tab.core->wsm);
  // The job outlives a closed tab; its result then reaches nobody.
  _tab.thread_manager->start_thread(
      job,
      [self = QPointer<WSWorkerLink>(this)](TVXThread* t) {
        if (self) self->_heart_beat_thread_finished(static_cast<NodeHeartBeatThread*>(t));
      },
      false);
}

void WSWorkerLink::_heart_beat_thread_finished(NodeHeartBeatThread* node_heart_beat_thread) {
  if (_tab.state() == TabState::DELETED) return;
  if (node_heart_beat_thread) {
    try {
      if (_tab.core->_note_worker_process_gone(node_heart_beat_thread->op_result)) {
        // The worker answered: the worksheet is rebuilt there rather than counted offline.
        heart_beat_concurrent_failures = 0;
      } else if (node_heart_beat_thread->success()) {
        if (heart_beat_warned_user) {
          const double minutes =
              std::round(heart_beat_concurrent_failures * double(WSTab::WS_NODE_HEARTBEAT_SEC) / 60.0 * 10.0) / 10.0;
          const QString text = _tab.tab_name() + QStringLiteral(" worksheet is back online after ") +
                               QString::number(minutes, 'f', 1) + QStringLiteral(" minutes of staying offline.");
          heart_beat_warned_user = false;
          // Only the worksheet that told the worker was offline tells it is back.
          const bool owned = _offline_notice_shown;
          _offline_notice_shown = false;
          if (owned) offline_notice_owners().remove(worker_key(_tab.core->node));
          if (owned && _tab.alert_box && !dialog_open())
            _tab.alert_box->information(text, {}, QStringLiteral("Working online"));
          else
            Tab::notifier().show_status_bar(text);
        }
        heart_beat_concurrent_failures = 0;
      } else {
        ++heart_beat_concurrent_failures;
        // The Cloud Workers views learn at once that the worker may be gone.
        if (heart_beat_concurrent_failures == 1) _start_refresh_node_memory_stat_thread();
        if (heart_beat_concurrent_failures >= WSTab::WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT &&
            !heart_beat_warned_user) {
          heart_beat_warned_user = true;
          const QString text = _tab.tab_name() + QStringLiteral(
                                                     " worksheet cannot connect to its Cloud Worker.\n\nSome advanced "
                                                     "functionality will not be available until the worksheet is back "
                                                     "online.");
          // One box per worker, never over another dialog; the other worksheets say it in the status bar.
          const QString key = worker_key(_tab.core->node);
          const QPointer<WSWorkerLink> owner = offline_notice_owners().value(key);
          const bool told =
              owner && owner != this && owner->_tab.state() != TabState::DELETED && owner->_offline_notice_shown;
          if (!told && _tab.alert_box && !dialog_open()) {
            offline_notice_owners().insert(key, this);
            _offline_notice_shown = true;
            _tab.alert_box->information(text, {}, QStringLiteral("Working offline"));
          } else {
            Tab::notifier().show_status_bar_warning(text.section(u'\n', 0, 0));
          }
        }
      }
    } catch (const std::exception& e) {
      Tab::logger().error(QStringLiteral("Heart beat process error: ") + QString::fromUtf8(e.what()), true);
      Tab::notifier().show_status_bar(
          QStringLiteral("Could not process cloud worker heartbeat. Please consider restarting your app"));
    }
  }
  // A box may have been open long enough for the tab to be closed meanwhile.
  if (_tab.state() == TabState::DELETED) return;
  const int msec = heart_beat_msec_for_tests > 0 ? heart_beat_msec_for_tests : WSTab::WS_NODE_HEARTBEAT_SEC * 1000;
  // The timer goes with the tab: a destroyed tab is never called back.
  if (_tab.core->keep_heart_beat_on)
    QTimer::singleShot(msec, this, [this] { _start_node_heart_beat_thread(); });
  else
    QTimer::singleShot(msec, this, [this] { _heart_beat_thread_finished(); });
}

void WSWorkerLink::_on_worker_process_gone() {
  if (_tab.state() == TabState::DELETED || !_tab.core->node) return;
  // The job that found it hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (_tab.state() == TabState::DELETED) return;
    if (!_tab.core->ready()) {
      _on_worker_process_gone();
      return;
    }
    const QString worker = _tab.core->node->name().isEmpty() ? _tab.core->node->instance_id() : _tab.core->node->name();
    rebuild_on_new_worker_process();
    const QString text = _tab.tab_name() + QStringLiteral(" worksheet lost its worker process on Cloud Worker ") +
                         worker +
                         QStringLiteral(
                             ".\n\nA new worker process is being started on the same Cloud Worker, and "
                             "the worksheet's steps are applied again there.");
    QDateTime& last = gone_notices()[worker_key(_tab.core->node)];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool recent = last.isValid() && last.secsTo(now) < GONE_NOTICE_QUIET_SEC;
    if (!recent && _tab.alert_box && !dialog_open()) {
      last = now;
      _tab.alert_box->information(text, {}, WORKER_PROCESS_GONE_TITLE, std::nullopt, CLOUD_PIXMAP);
    } else {
      Tab::notifier().show_status_bar(text.section(u'\n', 0, 0));
    }
  });
}

void WSWorkerLink::_on_worker_steps_stopped() {
  if (_tab.state() == TabState::DELETED || !_tab.core->node) return;
  Tab::notifier().show_status_bar(QStringLiteral("Step stopped; rebuilding the worksheet on a new worker process.."));
  // The stopped run hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (_tab.state() == TabState::DELETED) return;
    if (!_tab.core->ready()) {
      _on_worker_steps_stopped();
      return;
    }
    _tab.core->_keep_steps_before_stopped_batch();
    // The rebuilt worksheet records the stop in its activity and says it once it is free.
    _command_after_move = [](WSTab& rebuilt) {
      if (rebuilt.wsm()->ws()) rebuilt.wsm()->add_sys_log_err(WSTabCore::WORKER_STEPS_STOPPED_MSG);
      rebuilt._refresh_activity_pane();
      Tab::notifier().show_status_bar(WSTabCore::WORKER_STEPS_STOPPED_MSG);
    };
    rebuild_on_new_worker_process();
    _command_after_move = {};
  });
}

QSet<int>& WSWorkerLink::_rebuilding_tabs() {
  static QSet<int> ids;
  return ids;
}

bool WSWorkerLink::is_rebuilding(int tab_id) { return _rebuilding_tabs().contains(tab_id); }

void WSWorkerLink::_on_replay_refused(const OPResult& result) {
  if (_tab.state() == TabState::DELETED) return;
  // Asked once the refused run has handed back: Retry and the steps dialog need a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this, result] {
    if (_tab.state() == TabState::DELETED || !_tab.core->pending_replay_steps) return;
    if (!_tab.core->ready()) {
      _on_replay_refused(result);
      return;
    }
    const QString cause = result.msg.section(u'\n', 0, 0);
    const QString text =
        QStringLiteral(
            "%1 worksheet could not apply its recorded steps again on its new worker process: %2\n\n"
            "Every step stays recorded. Retry applies them again; Open shows them in the steps dialog "
            "to change them.")
            .arg(_tab.tab_name(), cause.isEmpty() ? QStringLiteral("the Cloud Worker refused a step") : cause);
    std::optional<QMessageBox::StandardButton> answer;
    if (_tab.alert_box)
      answer =
          _tab.alert_box->question(text, result.details, REPLAY_REFUSED_TITLE, std::nullopt,
                                   QMessageBox::Retry | QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Retry);
    if (_tab.state() == TabState::DELETED || !_tab.core->pending_replay_steps) return;
    if (answer == QMessageBox::Retry) {
      _tab.wsm()->add_sys_log_success(QStringLiteral("Applying the recorded steps again"));
      _tab.core->_run_step_list(*_tab.core->pending_replay_steps, false, true);
    } else if (answer == QMessageBox::Open) {
      _tab.on_steps();
    } else {
      Tab::notifier().show_status_bar_warning(_tab.tab_name() +
                                              QStringLiteral(" worksheet: some recorded steps are not applied"));
    }
  });
}

void WSWorkerLink::rebuild_on_new_worker_process() {
  if (_tab.state() == TabState::DELETED || !_tab.core->node) return;
  const QString worker = _tab.core->node->name().isEmpty() ? _tab.core->node->instance_id() : _tab.core->node->name();
  Tab::logger().warning(QStringLiteral("Re-creating the worker process of %1 on %2").arg(_tab.tab_name(), worker));
  QList<Step> steps = _tab.core->_unsent_node_reset ? QList<Step>{} : _get_existing_steps().value_or(QList<Step>{});
  steps.append(_tab.core->_unsent_node_steps);
  _tab.core->_unsent_node_steps.clear();
  _tab.core->_unsent_node_reset = false;
  // Kept whole on this worksheet until its replacement has taken over: a replacement whose load fails hands
  // the rebuild back here.
  _tab.core->pending_replay_steps = steps;
  _rebuilding_tabs().insert(_tab.tab_id);
  _watch_rebuild();
  _reconfigure_worksheet(_tab.core->node, _tab.sampling_settings(), nullptr, false, false, steps);
}

void WSWorkerLink::_watch_rebuild() {
  auto* hub = _tab.signal_hub();
  if (!hub || _rebuild_watch) return;
  _rebuild_watch = hub->connect_to_on_replace_datasheet_tab_finished([self = QPointer<WSWorkerLink>(this)](
                                                                         int old_id, int, bool success, bool) {
    if (!self || old_id != self->_tab.tab_id || self->_tab.state() == TabState::DELETED) return;
    QObject::disconnect(self->_rebuild_watch);
    self->_rebuild_watch = {};
    _rebuilding_tabs().remove(old_id);
    if (success) {
      self->_failed_rebuilds = 0;
      // Replaced by the rebuilt worksheet: its lost process is no news at its clean-up.
      self->_tab.core->quiet_gone_clean_up = true;
      return;
    }
    // The rebuilt worksheet did not load (its new worker process lost too): this one tries again, a few
    // times, and then waits for the next command to find the process gone.
    if (++self->_failed_rebuilds < MAX_FAILED_REBUILDS) {
      self->_on_worker_process_gone();
      return;
    }
    self->_failed_rebuilds = 0;
    self->_tab.core->_worker_process_gone = false;
    Tab::notifier().show_status_bar_warning(self->_tab.tab_name() +
                                            QStringLiteral(" worksheet could not be rebuilt on a new worker process"));
  });
}

void WSWorkerLink::_start_refresh_node_memory_stat_thread() {
  auto node = _tab.core->wsm->node();
  if (!node) return;
  CloudWorkerServices::get().refresh_node_system_stat(node);
}
