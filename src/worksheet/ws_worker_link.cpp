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
#include "shell/tab.h"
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
#include "worksheet/ws_feature_host.h"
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

WSWorkerLink::WSWorkerLink(WSFeatureHost& host) : _host(host) {}

WSWorkerLink::~WSWorkerLink() = default;

// ---- derived values

ConnConfPtr WSWorkerLink::_original_conn_conf() const {
  if (auto ws = _host.wsm()->ws())
    if (ConnConfPtr load = ws->load_step_conn_conf()) return load;
  return _host.conn_conf();
}

bool WSWorkerLink::_has_loadable_original_conn_conf() const {
  const ConnConfPtr original = _original_conn_conf();
  if (!original) return false;
  if (_host.conn_conf() && *original == *_host.conn_conf()) return false;
  return original->conn_type != TVXConn::LOCAL_FILE && original->conn_type != TVXConn::IN_MEMORY;
}

std::optional<QList<Step>> WSWorkerLink::_get_existing_steps() const {
  // A rebuilt worksheet holds only its load until its replay got through; the full list stands until then.
  if (_host.pending_replay()) return _host.pending_replay();
  auto ws = _host.wsm()->ws();
  if (!ws) return std::nullopt;
  const QList<Step> steps = ws->step_list();
  if (steps.size() <= 1 || steps.first().step_type != StepType::LOAD) return std::nullopt;
  return steps.mid(1);
}

bool WSWorkerLink::_shows_cached_data() const {
  auto ws = _host.wsm()->ws();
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

void WSWorkerLink::on_cloud_worker_config_clicked() {
  CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
  if (!_host.node())
    task = _has_loadable_original_conn_conf() ? CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE
                                              : CloudWorkerConfigTask::UPLOAD_TO_CLOUD;
  start_cloud_worker_config_task(task);
}

void WSWorkerLink::start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then) {
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  std::optional<int> worker_id;
  if (auto client = _host.wsm()->webs_client()) worker_id = client->worker_id();
  _start_refresh_node_memory_stat_thread();
  // The dialog edits copies: the worksheet's own records change only through a reload or a new tab.
  const ConnConfPtr original = _original_conn_conf();
  QPointer<WSWorkerLink> self(this);
  WSWorkerConfig::get().cloud_worker_config(
      _host.dialog_parent(), _host.ws_tab_id(), original ? original->clone() : nullptr,
      std::make_shared<SamplingSettings>(_host.sampling_settings()), task, _host.wsm()->node(), worker_id,
      [self, then](const CloudWorkerConfigChoice& choice) {
        if (!self || self->_host.is_closed()) return;
        self->_command_after_move = then;
        self->_on_cloud_worker_config_ok(choice);
        self->_command_after_move = {};
      });
}

void WSWorkerLink::_on_cloud_worker_config_ok(const CloudWorkerConfigChoice& dialog) {
  if (dialog.reload_requested) {
    on_cloud_reload();
    return;
  }
  std::shared_ptr<CloudNode> node = _host.node();
  const std::shared_ptr<CloudNode>& selected = dialog.selected_node;
  const bool node_changed = selected && (!node || !same_worker(node, selected));
  if (node_changed) node = selected;
  const bool sampling_changed = _host.sampling_settings() != dialog.sampling_settings;
  const ConnConfPtr original = _original_conn_conf();
  const bool source_changed = dialog.conn_conf && (!original || *original != *dialog.conn_conf);
  if (sampling_changed || node_changed || source_changed || dialog.replicate_requested)
    _reconfigure_worksheet(node, dialog.sampling_settings, dialog.conn_conf,
                           dialog.task == CloudWorkerConfigTask::UPLOAD_TO_CLOUD, dialog.replicate_requested);
}

void WSWorkerLink::on_cloud_reload() {
  Tab::notifier().show_status_bar(QStringLiteral("Reloading fresh data from Cloud Worker"));
  // A fetch beside a running step would race it for the worksheet.
  if (!_host.ws_ready_check()) return;
  _host.fetch_worker_sample(QStringLiteral("Reloading fresh data from Cloud Worker completed"));
}

bool WSWorkerLink::_reopen_on_saved_worker(std::shared_ptr<CloudNode>* stopped) {
  if (_host.node() || !_host.is_worksheet_file() || !_has_loadable_original_conn_conf()) return false;
  const std::optional<WsFileWorker> saved = _host.wsm()->saved_worker();
  if (!saved) return false;
  const std::shared_ptr<CloudRegion> region = CloudRegions::find_with_hash_key(saved->region_key);
  if (!region) return false;
  std::shared_ptr<CloudNode> worker;
  try {
    worker = _host.wsm()->api_manager().cloud_manager().find_node_by_instance_id(saved->instance_id, region);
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
      QStringLiteral("Reopening %1 on its Cloud Worker %2").arg(_host.ws_tab_name(), worker->name()));
  _reconfigure_worksheet(worker, _host.sampling_settings(), _original_conn_conf(), false, false);
  return true;
}

bool WSWorkerLink::_ask_to_resume_saved_worker(const std::shared_ptr<CloudNode>& worker) {
  if (!_host.alerts()) return false;
  const auto answer = _host.alerts()->question(
      QStringLiteral("The data of this worksheet is on its Cloud Worker %1, which is stopped; a new Cloud Worker "
                     "has none of its files.\n\nResume %1 and reopen the worksheet there once it is ready?")
          .arg(worker->name()),
      {}, RESUME_SAVED_WORKER_TITLE.arg(worker->name()), std::nullopt, QMessageBox::Yes | QMessageBox::No,
      QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return false;
  Tab::notifier().show_status_bar(
      QStringLiteral("Resuming %1; %2 reopens there once it is ready").arg(worker->name(), _host.ws_tab_name()));
  CloudWorkerServices::get().start_worker(worker);
  return true;
}

void WSWorkerLink::_watch_saved_worker() {
  if (_saved_worker_watch) return;
  auto* timer = new QTimer(this);
  timer->setInterval(SAVED_WORKER_WATCH_MSEC);
  _saved_worker_watch = timer;
  connect(timer, &QTimer::timeout, this, [this, timer] {
    if (_host.is_closed() || _host.node()) {
      timer->deleteLater();
      return;
    }
    // A dialog or a running job keeps the tab as it is; the next round looks again.
    if (QApplication::activeModalWidget() || !_host.tab_ready()) return;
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
  if (!_has_loadable_original_conn_conf() || !_host.alerts()) return;
  const ConnConfPtr original = _original_conn_conf();
  const auto answer = _host.alerts()->question(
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
  _start_reconfigure_worksheet_thread(conn_conf, sampling_settings ? *sampling_settings : _host.sampling_settings(),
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
    if (_host.alerts()) _host.alerts()->information(NO_UPLOAD_WORKER_MSG);
    return;
  }
  if (!_host.ws_ready_check()) return;
  // The job gets its own copy with the chosen sampling; no caller's record is written.
  ConnConfPtr job_conn_conf = conn_conf->clone();
  job_conn_conf->sampling_method = sampling_settings.sampling_technique;
  job_conn_conf->sample_size_app = sampling_settings.sample_size_app;
  job_conn_conf->sample_size = sampling_settings.sample_size_node;
  if (requires_cloud_upload) Tab::notifier().show_status_bar(QStringLiteral("Uploading file to Cloud Worker..."));
  // The replacing tab carries out the command that asked for the move.
  if (_command_after_move) _commands_after_replace().insert(_host.ws_tab_id(), std::exchange(_command_after_move, {}));
  auto* job = new ReconfigureWorksheetThread(
      _host.dialog_parent(), std::move(job_conn_conf), std::make_shared<const SamplingSettings>(sampling_settings),
      _host.ws_tab_id(), _host.ws_tab_name(), requires_cloud_upload, node, existing_steps, replicate,
      QStringLiteral("Completed reconfiguring worker."),
      QStringLiteral("Could not reconfigure worker. Is your Cloud Worker ready? Please consider resetting / rebooting "
                     "if the problem persists."));
  _host.start_ws_job(job, [this](TVXThread* t) {
    _reconfigure_worksheet_thread_finished(static_cast<ReconfigureWorksheetThread*>(t));
  });
}

void WSWorkerLink::_reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread* reconfigure_worksheet_thread) {
  Tab::notifier().notify_thread_result(reconfigure_worksheet_thread);
  // A rebuild that could not start may be tried again by the next job that finds the process gone.
  if (!reconfigure_worksheet_thread->success()) {
    _host.clear_worker_process_gone();
    _commands_after_replace().remove(_host.ws_tab_id());
  }
  if (!reconfigure_worksheet_thread->success() || !reconfigure_worksheet_thread->requires_cloud_upload) return;
  if (!_host.alerts()) return;
  _host.alerts()->information(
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
    if (_host.is_closed()) return;
    if (!QApplication::activeModalWidget() && _host.tab_ready()) {
      command(_host);
      return;
    }
    if (waited_msec >= COMMAND_AFTER_MOVE_GIVE_UP_MSEC) {
      Tab::notifier().show_status_bar(_host.ws_tab_name() +
                                      QStringLiteral(" moved to its Cloud Worker; please run the command again."));
      return;
    }
    _carry_out_when_free(command, waited_msec + COMMAND_AFTER_MOVE_WAIT_MSEC);
  });
}

// ---- heartbeat and worker statistics

void WSWorkerLink::_start_node_heart_beat_thread() {
  if (!_host.node()) return;
  if (!_host.heart_beat_on()) {
    _heart_beat_thread_finished();
    return;
  }
  if (heart_beat_observer_for_tests) heart_beat_observer_for_tests(&_host);
  auto* job = new NodeHeartBeatThread(_host.dialog_parent(), _host.wsm());
  // The job outlives a closed tab; its result then reaches nobody.
  _host.start_job(
      job,
      [self = QPointer<WSWorkerLink>(this)](TVXThread* t) {
        if (self) self->_heart_beat_thread_finished(static_cast<NodeHeartBeatThread*>(t));
      },
      false);
}

void WSWorkerLink::_heart_beat_thread_finished(NodeHeartBeatThread* node_heart_beat_thread) {
  if (_host.is_closed()) return;
  if (node_heart_beat_thread) {
    try {
      if (_host.note_worker_process_gone(node_heart_beat_thread->op_result)) {
        // The worker answered: the worksheet is rebuilt there rather than counted offline.
        heart_beat_concurrent_failures = 0;
      } else if (node_heart_beat_thread->success()) {
        if (heart_beat_warned_user) {
          const double minutes =
              std::round(heart_beat_concurrent_failures * double(HEART_BEAT_SEC) / 60.0 * 10.0) / 10.0;
          const QString text = _host.ws_tab_name() + QStringLiteral(" worksheet is back online after ") +
                               QString::number(minutes, 'f', 1) + QStringLiteral(" minutes of staying offline.");
          heart_beat_warned_user = false;
          // Only the worksheet that told the worker was offline tells it is back.
          const bool owned = _offline_notice_shown;
          _offline_notice_shown = false;
          if (owned) offline_notice_owners().remove(worker_key(_host.node()));
          if (owned && _host.alerts() && !dialog_open())
            _host.alerts()->information(text, {}, QStringLiteral("Working online"));
          else
            Tab::notifier().show_status_bar(text);
        }
        heart_beat_concurrent_failures = 0;
      } else {
        ++heart_beat_concurrent_failures;
        // The Cloud Workers views learn at once that the worker may be gone.
        if (heart_beat_concurrent_failures == 1) _start_refresh_node_memory_stat_thread();
        if (heart_beat_concurrent_failures >= HEART_BEAT_WARN_AFTER_FAILURE_COUNT && !heart_beat_warned_user) {
          heart_beat_warned_user = true;
          const QString text =
              _host.ws_tab_name() + QStringLiteral(
                                        " worksheet cannot connect to its Cloud Worker.\n\nSome advanced "
                                        "functionality will not be available until the worksheet is back "
                                        "online.");
          // One box per worker, never over another dialog; the other worksheets say it in the status bar.
          const QString key = worker_key(_host.node());
          const QPointer<WSWorkerLink> owner = offline_notice_owners().value(key);
          const bool told = owner && owner != this && !owner->_host.is_closed() && owner->_offline_notice_shown;
          if (!told && _host.alerts() && !dialog_open()) {
            offline_notice_owners().insert(key, this);
            _offline_notice_shown = true;
            _host.alerts()->information(text, {}, QStringLiteral("Working offline"));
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
  if (_host.is_closed()) return;
  const int msec = heart_beat_msec_for_tests > 0 ? heart_beat_msec_for_tests : HEART_BEAT_SEC * 1000;
  // The timer goes with the tab: a destroyed tab is never called back.
  if (_host.heart_beat_on())
    QTimer::singleShot(msec, this, [this] { _start_node_heart_beat_thread(); });
  else
    QTimer::singleShot(msec, this, [this] { _heart_beat_thread_finished(); });
}

void WSWorkerLink::set_after_rebuild(AfterRebuild after) {
  if (is_rebuilding(_host.ws_tab_id())) {
    // The rebuild is under way: its tab carries the command out unless one is waiting for it already.
    if (after.then && !_commands_after_replace().contains(_host.ws_tab_id()))
      _commands_after_replace().insert(_host.ws_tab_id(), std::move(after.then));
    if (!after.note.isEmpty()) Tab::notifier().show_status_bar(after.note);
    return;
  }
  _after_rebuild = std::move(after);
}

void WSWorkerLink::_on_worker_process_gone() {
  if (_host.is_closed() || !_host.node()) return;
  // The job that found it hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (_host.is_closed()) return;
    if (!_host.jobs_idle()) {
      _on_worker_process_gone();
      return;
    }
    const QString worker = _host.node()->name().isEmpty() ? _host.node()->instance_id() : _host.node()->name();
    AfterRebuild after = std::exchange(_after_rebuild, {});
    // Asked for, the command waits for the answer: the rebuilt tab carries it out only once no dialog is open.
    const auto accepted = std::make_shared<bool>(!after.ask);
    if (after.then)
      _command_after_move = [then = std::move(after.then), accepted](WSFeatureHost& rebuilt) {
        if (*accepted) then(rebuilt);
      };
    rebuild_on_new_worker_process();
    _command_after_move = {};
    QString text = _host.ws_tab_name() + QStringLiteral(" worksheet lost its worker process on Cloud Worker ") +
                   worker +
                   QStringLiteral(
                       ".\n\nA new worker process is being started on the same Cloud Worker, and "
                       "the worksheet's steps are applied again there.");
    if (!after.note.isEmpty()) text += QStringLiteral("\n\n") + after.note;
    QDateTime& last = gone_notices()[worker_key(_host.node())];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool recent = last.isValid() && last.secsTo(now) < GONE_NOTICE_QUIET_SEC;
    if (after.ask && _host.alerts()) {
      last = now;
      // The rebuild replaces the tab while the question is open: a box of the tab would go with it, unanswered.
      // This one is the window's and stays until answered; nothing of the tab is used after the answer.
      MsgBox box(_host.dialog_parent());
      const auto answer = box.question(text, {}, WORKER_PROCESS_GONE_TITLE, std::nullopt,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
      *accepted = answer == QMessageBox::Yes;
    } else if (!recent && _host.alerts() && !dialog_open()) {
      last = now;
      _host.alerts()->information(text, {}, WORKER_PROCESS_GONE_TITLE, std::nullopt, CLOUD_PIXMAP);
    } else {
      Tab::notifier().show_status_bar(text.section(u'\n', 0, 0) +
                                      (after.note.isEmpty() ? QString() : u' ' + after.note));
    }
  });
}

void WSWorkerLink::_on_worker_steps_stopped() {
  if (_host.is_closed() || !_host.node()) return;
  Tab::notifier().show_status_bar(QStringLiteral("Step stopped; rebuilding the worksheet on a new worker process.."));
  // The stopped run hands back first; the rebuild needs a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this] {
    if (_host.is_closed()) return;
    if (!_host.jobs_idle()) {
      _on_worker_steps_stopped();
      return;
    }
    _host.keep_steps_before_stopped_batch();
    // The rebuilt worksheet records the stop in its activity and says it once it is free.
    _command_after_move = [](WSFeatureHost& rebuilt) {
      if (rebuilt.wsm()->ws()) rebuilt.wsm()->add_sys_log_err(WSTabCore::WORKER_STEPS_STOPPED_MSG);
      rebuilt.refresh_activity();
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
  if (_host.is_closed()) return;
  // Asked once the refused run has handed back: Retry and the steps dialog need a free worksheet.
  QTimer::singleShot(WORKER_PROCESS_RETRY_MSEC, this, [this, result] {
    if (_host.is_closed() || !_host.pending_replay()) return;
    if (!_host.jobs_idle()) {
      _on_replay_refused(result);
      return;
    }
    const QString cause = result.msg.section(u'\n', 0, 0);
    const QString text =
        QStringLiteral(
            "%1 worksheet could not apply its recorded steps again on its new worker process: %2\n\n"
            "Every step stays recorded. Retry applies them again; Open shows them in the steps dialog "
            "to change them.")
            .arg(_host.ws_tab_name(), cause.isEmpty() ? QStringLiteral("the Cloud Worker refused a step") : cause);
    std::optional<QMessageBox::StandardButton> answer;
    if (_host.alerts())
      answer =
          _host.alerts()->question(text, result.details, REPLAY_REFUSED_TITLE, std::nullopt,
                                   QMessageBox::Retry | QMessageBox::Open | QMessageBox::Cancel, QMessageBox::Retry);
    if (_host.is_closed() || !_host.pending_replay()) return;
    if (answer == QMessageBox::Retry) {
      _host.wsm()->add_sys_log_success(QStringLiteral("Applying the recorded steps again"));
      _host.replay_step_list(*_host.pending_replay());
    } else if (answer == QMessageBox::Open) {
      _host.open_steps_dialog();
    } else {
      Tab::notifier().show_status_bar_warning(_host.ws_tab_name() +
                                              QStringLiteral(" worksheet: some recorded steps are not applied"));
    }
  });
}

void WSWorkerLink::rebuild_on_new_worker_process() {
  if (_host.is_closed() || !_host.node()) return;
  const QString worker = _host.node()->name().isEmpty() ? _host.node()->instance_id() : _host.node()->name();
  Tab::logger().warning(QStringLiteral("Re-creating the worker process of %1 on %2").arg(_host.ws_tab_name(), worker));
  const auto [unsent, unsent_reset] = _host.take_unsent_node_steps();
  QList<Step> steps = unsent_reset ? QList<Step>{} : _get_existing_steps().value_or(QList<Step>{});
  steps.append(unsent);
  // Kept whole on this worksheet until its replacement has taken over: a replacement whose load fails hands
  // the rebuild back here.
  _host.set_pending_replay(steps);
  _rebuilding_tabs().insert(_host.ws_tab_id());
  _watch_rebuild();
  _reconfigure_worksheet(_host.node(), _host.sampling_settings(), nullptr, false, false, steps);
}

void WSWorkerLink::_watch_rebuild() {
  auto* hub = _host.signal_hub();
  if (!hub || _rebuild_watch) return;
  _rebuild_watch = hub->connect_to_on_replace_datasheet_tab_finished([self = QPointer<WSWorkerLink>(this)](
                                                                         int old_id, int, bool success, bool) {
    if (!self || old_id != self->_host.ws_tab_id() || self->_host.is_closed()) return;
    QObject::disconnect(self->_rebuild_watch);
    self->_rebuild_watch = {};
    _rebuilding_tabs().remove(old_id);
    if (success) {
      self->_failed_rebuilds = 0;
      // Replaced by the rebuilt worksheet: its lost process is no news at its clean-up.
      self->_host.mark_quiet_gone_clean_up();
      return;
    }
    // The rebuilt worksheet did not load (its new worker process lost too): this one tries again, a few
    // times, and then waits for the next command to find the process gone.
    if (++self->_failed_rebuilds < MAX_FAILED_REBUILDS) {
      self->_on_worker_process_gone();
      return;
    }
    self->_failed_rebuilds = 0;
    self->_host.clear_worker_process_gone();
    Tab::notifier().show_status_bar_warning(self->_host.ws_tab_name() +
                                            QStringLiteral(" worksheet could not be rebuilt on a new worker process"));
  });
}

void WSWorkerLink::_start_refresh_node_memory_stat_thread() {
  auto node = _host.wsm()->node();
  if (!node) return;
  CloudWorkerServices::get().refresh_node_system_stat(node);
}
