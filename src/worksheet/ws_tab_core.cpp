#include "worksheet/ws_tab_core.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step_type.h"
#include "tavrixcore/util/app_instance.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/util/safe_write.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/save_ws_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_file_users.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

bool is_local_source(const ConnConfPtr& c) {
  return std::dynamic_pointer_cast<LocalFileConnConf>(c) || std::dynamic_pointer_cast<InMemoryConnConf>(c);
}

// Keeps a tab name usable as one file name.
QString file_safe(QString name) {
  for (QChar& ch : name)
    if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 32)
      ch = QLatin1Char('_');
  if (name.startsWith(QLatin1Char('.'))) name.replace(0, 1, QLatin1Char('_'));
  return name;
}

// Rows pasted or made in memory exist only in this application or in the worksheet files that store them: an
// autosave of such a sheet, offered or kept aside on its own, needs them too.
bool rows_live_only_in_files(const WorksheetManager& wsm) {
  const auto ws = wsm.ws();
  if (!ws || ws->step_list().isEmpty()) return false;
  const auto source =
      ws->step_list().first().step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  return source && source->conn_type == TVXConn::IN_MEMORY;
}

}  // namespace

WSTabCore::WSTabCore(QObject* jobs_parent, const QString& tab_name, ConnConfPtr conn_conf_in,
                     std::shared_ptr<CloudNode> node_in, EngConfPtr node_eng_conf_in,
                     std::optional<SamplingSettings> sampling_settings)
    : QObject(jobs_parent),
      _conn_conf(std::move(conn_conf_in)),
      _node(std::move(node_in)),
      _node_eng_conf(std::move(node_eng_conf_in)),
      thread_manager(std::make_unique<ThreadManager>()),
      _jobs_parent(jobs_parent ? jobs_parent : this),
      _tab_name(tab_name) {
  if (!_conn_conf) throw InvalidInputError(QStringLiteral("ConnConf is mandatory while creating a WSTab"));
  if (!is_local_source(_conn_conf) && !_node)
    throw InvalidInputError(QStringLiteral(
        "Cloud Worker is mandatory while creating a WSTab if ConnConf is not LocalFileConnConf or InMemoryConnConf"));
  const QString path = _ws_file_path(_conn_conf);
  if (!path.isEmpty() && path.endsWith(CoreDef::APP_FILE_TYPE)) _save_conn_conf = _conn_conf;
  static quint64 tabs_made = 0;
  _app_id = AppInstance::id();
  _owner_id = _app_id + QLatin1Char('-') + QString::number(++tabs_made);
  _wsm = WorksheetManager::create(_node, sampling_settings);
  _wsm->set_tab_name(tab_name);
}

WSTabCore::~WSTabCore() {
  if (_tab_id >= 0 && _cores_by_tab_id().value(_tab_id) == this) _cores_by_tab_id().remove(_tab_id);
  // A tab dropped without closing (the application's end) leaves no record of an open file behind.
  if (_file_noted) WsFileUsers::note_closed(_owner_id);
}

// ---- readiness

bool WSTabCore::ready() const { return !_deleted && !_loading && _running_jobs == 0; }

bool WSTabCore::ws_ready_check() {
  if (ready()) return true;
  emit busy_refused(BUSY_MSG);
  return false;
}

void WSTabCore::_job_started() {
  const bool was_ready = ready();
  ++_running_jobs;
  if (was_ready) emit ready_changed(false);
}

void WSTabCore::_job_ended() {
  if (_running_jobs > 0) --_running_jobs;
  if (_deleted) {
    _release_if_idle();
    return;
  }
  if (ready()) {
    emit ready_changed(true);
    if (_future_actions_waiting) _handle_future_actions();
    _offer_left_autosave();
  }
}

QHash<int, WSTabCore*>& WSTabCore::_cores_by_tab_id() {
  static QHash<int, WSTabCore*> cores;
  return cores;
}

void WSTabCore::set_tab_id(int tab_id) {
  if (_tab_id >= 0 && _cores_by_tab_id().value(_tab_id) == this) _cores_by_tab_id().remove(_tab_id);
  _tab_id = tab_id;
  if (tab_id >= 0) _cores_by_tab_id().insert(tab_id, this);
}

void WSTabCore::take_over_from_tab(int tab_id) {
  const WSTabCore* replaced = _cores_by_tab_id().value(tab_id);
  if (!replaced || replaced == this) return;
  _replacements = replaced->_replacements;
  _from_file = replaced->from_file();
}

void WSTabCore::set_tab_name(const QString& name) {
  if (name == _tab_name) return;
  // The autosave file of an unsaved worksheet is named after the tab: it moves with the name.
  QString old_path;
  try {
    old_path = get_autosave_path();
  } catch (...) {
    log().error(QStringLiteral("Could not find the autosave file"), true);
  }
  _tab_name = name;
  _wsm->set_tab_name(name);
  if (old_path.isEmpty() || !QFile::exists(old_path)) return;
  try {
    const QString new_path = get_autosave_path();
    if (new_path == old_path) return;
    if (QFile::exists(new_path)) QFile::remove(new_path);
    if (!QFile::rename(old_path, new_path))
      log().error(QStringLiteral("Could not move the autosave file %1 to %2").arg(old_path, new_path));
  } catch (...) {
    log().error(QStringLiteral("Could not move the autosave file"), true);
  }
}

SamplingSettings WSTabCore::sampling_settings() const {
  auto ws = _wsm->ws();
  return ws ? ws->sampling_settings_copy() : SamplingSettings();
}

// ---- loading

QString WSTabCore::busy_msg() const { return QStringLiteral("Loading ") + _conn_conf->friendly_desc(); }

void WSTabCore::load() {
  if (_deleted) return;
  ++_data_version;
  // The record of replaced sorts stays: one taken over from a replaced tab holds for the steps it replays, and
  // Undo gives back a replacement only while the steps still end as it left them.
  const bool was_ready = ready();
  // Taken before the read: a write by anyone after it makes a later Save ask.
  if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(_save_conn_conf)) {
    _known_file = local->file_path;
    _known_stamp = SafeWrite::stamp(_known_file);
  }
  _loading = true;
  _loader_running = true;
  if (was_ready) emit ready_changed(false);
  auto* loader = new LoaderThread(_jobs_parent, _wsm, _conn_conf, _node_eng_conf, {}, QStringLiteral("Load complete"),
                                  QStringLiteral("Load failed"));
  thread_manager->start_thread(loader, [self = QPointer<WSTabCore>(this)](TVXThread* t) {
    if (!self) return;
    self->_load_finished(static_cast<LoaderThread*>(t));
  });
  auto* busy = new BusyNotificationThread(_jobs_parent, busy_msg());
  thread_manager->start_thread(busy, [self = QPointer<WSTabCore>(this)](TVXThread* t) {
    // A load that has ended leaves the label to the work after it.
    if (!self || !self->_loading) return;
    self->_busy_notification_check(static_cast<BusyNotificationThread*>(t));
  });
}

void WSTabCore::_busy_notification_check(BusyNotificationThread* job) {
  if (!ready() && !_deleted) emit busy_message(job->success_msg);
}

void WSTabCore::_load_finished(LoaderThread* job) {
  _loader_running = false;
  if (_deleted) {
    _release_if_idle();
    return;
  }
  // A failed load was reported: a worker process found already gone at the clean-up is no news after it.
  if (!job->success()) _quiet_gone_clean_up = true;
  // The tab starts its heartbeat when it hears of a successful load.
  if (job->success()) _keep_heart_beat_on = true;
  if (job->success()) _recorded_state = _state_fingerprint();
  // A worksheet file brings the record of replaced sorts it was saved with; one taken over from a replaced tab
  // stays.
  if (job->success() && _replacements.isEmpty()) _replacements = _wsm->replaced_sorts();
  if (job->success()) _on_ws_file_loaded();
  emit load_finished(job);
  if (_deleted) return;
  bool replay = false;
  if (job->success()) {
    // The load replays a worksheet file's own steps; its rows are those of the load step.
    auto ws = _wsm->ws();
    auto df = ws ? ws->df() : nullptr;
    if (df && ws->original_row_count() > 0) replay = true;
  }
  if (replay && !_wsm->untrusted_code_steps().isEmpty()) {
    // Code that came with the file runs only when the user allows it; the answer continues the load.
    if (receivers(SIGNAL(untrusted_code_question(QString))) > 0) {
      emit untrusted_code_question(UNTRUSTED_QUESTION);
      return;
    }
    set_untrusted_code_answer(false);
    return;
  }
  _loading = false;
  if (replay) _run_initial_step_list(false);
  if (ready()) emit ready_changed(true);
  _offer_left_autosave();
}

void WSTabCore::set_untrusted_code_answer(bool run_code) {
  if (!_loading || _deleted) return;
  _loading = false;
  if (run_code) {
    _wsm->trust_code_steps();
    _run_initial_step_list(true);
  } else {
    // The code steps stay refused: the load replayed the other steps and marked these as failed.
    _initial_steps.reset();
    emit popup_error(UNTRUSTED_SKIPPED_MSG, QStringLiteral("Code not run"));
  }
  if (ready()) emit ready_changed(true);
  _offer_left_autosave();
}

void WSTabCore::_run_initial_step_list(bool replay_recorded) {
  if (_initial_steps && !_initial_steps->isEmpty()) {
    const QList<Step> steps = *_initial_steps;
    _initial_steps.reset();
    run_step_list(steps, false, true);
    return;
  }
  if (!replay_recorded) return;
  auto ws = _wsm->ws();
  if (ws && !ws->step_list().isEmpty()) run_step_list(ws->steps_without_load_step(), false, true);
}

// ---- step pipeline

bool WSTabCore::_has_predict_api_step(const QList<Step>& step_list) {
  for (const auto& s : step_list)
    if (s.step_type == StepType::PREDICT_API) return true;
  return false;
}

bool WSTabCore::run_step(const Step& step, bool is_undo_redo, const QString& success_msg) {
  return run_step_list({step}, is_undo_redo, false, true, success_msg);
}

bool WSTabCore::run_step_list(const QList<Step>& step_list, bool is_undo_redo, bool reset_steps, bool trigger_auto_save,
                              const QString& success_msg) {
  if (_deleted) return false;
  // The worksheet manager of a worksheet on a worker runs no steps here: they all go to the worker, and its
  // sample comes back to the grid.
  const bool needs_node = _wsm->node() || sampling_settings().run_steps_only_on_cloud ||
                          WorksheetManager::has_node_only_step(step_list) ||
                          (_has_predict_api_step(step_list) && _node);
  if (needs_node && !_wsm->node()) {
    emit popup_error(WORKER_ONLY_MSG, QStringLiteral("Cloud Worker only step"));
    return false;
  }
  // Once the worker process is gone the worksheet is rebuilt from its recorded steps: a run now would be lost.
  if (_worker_process_gone) {
    emit popup_error(REBUILDING_MSG, QStringLiteral("Worksheet is being rebuilt"));
    return false;
  }
  // One job at a time changes the worksheet: a run asked for while another job works is refused.
  if (_running_jobs > 0) {
    emit busy_refused(BUSY_MSG);
    return false;
  }
  if (!is_undo_redo) {
    clear_undo_history();
    QList<Step> recorded;
    if (!reset_steps && _wsm->ws()) recorded = _wsm->ws()->steps_without_load_step();
    for (const Step& s : step_list)
      if (!StepType_is_load_step(s.step_type)) recorded << s;
    // A replacing run keeps the chain of replacements it continues: Undo walks back through each.
    if (!_replacing_run) _forget_replacements_not_starting(recorded);
  }
  if (reset_steps) _replay_refused = false;
  ++_data_version;
  emit step_run_starting();
  if (!needs_node) {
    log().debug(QStringLiteral("Does not have node only step. Running local only"));
    auto* job = new StepThread(_jobs_parent, _wsm, step_list, reset_steps, trigger_auto_save, success_msg);
    _local_job_running = true;
    _step_job = job;
    _job_started();
    thread_manager->start_thread(
        job,
        [self = QPointer<WSTabCore>(this)](TVXThread* t) {
          if (!self) return;
          self->_run_step_finished(static_cast<StepThread*>(t));
        },
        false);
    // A run that takes a while shows the busy note, which offers Stop.
    auto* busy = new BusyNotificationThread(_jobs_parent, STEPS_BUSY_MSG);
    thread_manager->start_thread(busy,
                                 [self = QPointer<WSTabCore>(this), run = QPointer<StepThread>(job)](TVXThread* t) {
                                   if (self && run && self->_step_job == run)
                                     self->_busy_notification_check(static_cast<BusyNotificationThread*>(t));
                                 });
  }
  if (_wsm->node()) _queue_for_node(step_list, reset_steps, needs_node, success_msg);
  return true;
}

bool WSTabCore::run_sort(const Step& sort_step) {
  auto ws = _wsm->ws();
  if (!ws) return false;
  const QList<Step> before = ws->steps_without_load_step();
  const QList<Step> after = ws_steps::sort_replay_list(ws->step_list(), sort_step);
  // Nothing to replace: the sort goes after the recorded steps, from the current rows.
  if (after.size() == before.size() + 1 && ws_steps::starts_with_steps(after, before)) return run_step(sort_step);
  _replacing_run = true;
  const bool started = run_step_list(after, false, true);
  _replacing_run = false;
  if (!started) return false;
  _replacements.append({before, after});
  if (_replacements.size() > MAX_REPLACEMENTS) _replacements.removeFirst();
  return true;
}

void WSTabCore::_forget_replacements_not_starting(const QList<Step>& steps) {
  // A replacement holds while Undo can walk back to it: its steps start the recorded list, or the steps a newer
  // one that holds gives back (steps may stand between two replacing sorts).
  QList<Replacement> kept;
  QList<Step> reach = steps;
  for (qsizetype i = _replacements.size() - 1; i >= 0; --i) {
    if (!ws_steps::starts_with_steps(reach, _replacements[i].after)) continue;
    reach = _replacements[i].before;
    kept.prepend(_replacements[i]);
  }
  _replacements = kept;
}

bool WSTabCore::can_stop_steps() const {
  if (_deleted) return false;
  if (_step_job) return !_step_job->stop_requested();
  return _node_run_active && !_node_stop_requested && !_worker_process_gone && _wsm->node();
}

bool WSTabCore::stop_steps() {
  if (!can_stop_steps()) return false;
  if (_step_job) {
    log().info(QStringLiteral("Stopping the running steps of ") + _tab_name);
    _step_job->request_stop();
    return true;
  }
  // The worker runs the steps in the worksheet's process, which only ending it stops. It is ended here, so a job
  // that finds it gone meanwhile starts no rebuild of its own.
  log().info(
      QStringLiteral("Stopping the steps of %1 on its Cloud Worker: its worker process is ended").arg(_tab_name));
  _node_stop_requested = true;
  _worker_process_gone = true;
  if (current_step_node_thread && current_step_node_thread->isRunning()) current_step_node_thread->request_stop();
  if (_node_state_job) _node_state_job->request_stop();
  auto* end = new CleanUpThread(_jobs_parent, _wsm, QStringLiteral("Ended the worker process of the stopped step"),
                                QStringLiteral("Could not end the worker process of the stopped step"));
  _job_started();
  thread_manager->start_thread(
      end,
      [self = QPointer<WSTabCore>(this)](TVXThread* t) {
        if (self) self->_on_stopped_process_ended(static_cast<CleanUpThread*>(t));
      },
      false);
  return true;
}

void WSTabCore::_run_step_finished(StepThread* job) {
  _local_job_running = false;
  if (_step_job == job) _step_job = nullptr;
  _last_run_stopped = job->stop_requested();
  if (_deleted) {
    _job_ended();
    return;
  }
  // A replay from the loaded data repeats renames the records already follow.
  if (!job->reset_steps) _follow_renames(job->step_list, job->op_result_list);
  _reset_col_view_stat_if_needed(job->step_list);
  if (!_wsm->node()) _pending_replay_steps.reset();
  _settle_pending_replay();
  emit step_run_finished(job);
  // A stop before any step of a new run went through leaves the worksheet as it was: nothing to save.
  const auto ran = [](const std::optional<QList<OPResult>>& results) {
    return results && std::any_of(results->begin(), results->end(), [](const OPResult& r) { return r.success; });
  };
  const bool unchanged = job->stop_requested() && !job->reset_steps && !ran(job->op_result_list);
  // An Undo back to the load runs no step, and leaves the worksheet changed all the same.
  ws_changed(job->trigger_auto_save && (!job->step_list.isEmpty() || job->reset_steps) && !unchanged &&
             _state_fingerprint() != _recorded_state);
  // The worker's copy follows only once the local run has left the worksheet manager.
  if (current_step_node_thread && !current_step_node_thread->isRunning()) _start_node_queue();
  // A failed run drops the actions that waited on it, its error stands alone; otherwise one deferred action is
  // served once the tab is free again, here or when its last job ends.
  if (!_step_run_succeeded(job->op_result_list)) _future_action_list.clear();
  _future_actions_waiting = true;
  if (_restoring_left) _left_autosave_restored(_step_run_succeeded(job->op_result_list));
  _job_ended();
}

void WSTabCore::_follow_renames(const QList<Step>& step_list, const std::optional<QList<OPResult>>& op_result_list) {
  if (!op_result_list || op_result_list->size() != step_list.size()) return;
  auto ws = _wsm->ws();
  if (!ws) return;
  for (qsizetype i = 0; i < step_list.size(); ++i) {
    if (!(*op_result_list)[i].success) continue;
    const auto pairs = ws_steps::rename_pairs(step_list[i]);
    if (pairs.isEmpty()) continue;
    ws_steps::rename_col_records(ws->col_view_stat_list(), _col_stats_cache_list, pairs);
    emit columns_renamed(pairs);
  }
}

void WSTabCore::_reset_col_view_stat_if_needed(const QList<Step>& step_list) {
  for (const auto& s : step_list) {
    switch (s.step_type) {
      case StepType::GROUP_BY:
      case StepType::TIME_SAMPLE:
      case StepType::RUN_CODE:
      case StepType::RUN_SNIPPET:
      case StepType::RUN_SQL:
        _wsm->reset_col_view_stat_list();
        return;
      default:
        break;
    }
  }
}

// ---- undo and redo

void WSTabCore::on_undo() {
  if (!ws_ready_check()) return;
  auto ws = _wsm->ws();
  const QList<Step> s = ws ? ws->step_list() : QList<Step>();
  if (s.isEmpty()) {
    emit error_box(QStringLiteral("No Steps found to undo."));
    return;
  }
  if (s.size() == 1 && StepType_is_load_step(s.first().step_type)) {
    emit error_box(QStringLiteral("Cannot undo first data loading step."));
    return;
  }
  // The last run replaced recorded steps: Undo gives them back.
  if (!_replacements.isEmpty()) {
    const QList<Step> current = ws->steps_without_load_step();
    const Replacement r = _replacements.last();
    if (current.size() == r.after.size() && ws_steps::starts_with_steps(current, r.after)) {
      _replacements.removeLast();
      undo_step_list.append({s.last(), r});
      _wsm->add_sys_log_success(QStringLiteral("Undo step requested, applying the steps it replaced"));
      if (!run_step_list(r.before, true, true)) {
        undo_step_list.removeLast();
        _replacements.append(r);
      }
      return;
    }
  }
  QList<Step> new_list;
  for (int i = 0; i < s.size() - 1; ++i)
    if (!StepType_is_load_step(s[i].step_type)) new_list << s[i];
  undo_step_list.append({s.last(), std::nullopt});
  _wsm->add_sys_log_success(QStringLiteral("Undo step requested, applying all steps from start"));
  if (!run_step_list(new_list, true, true)) undo_step_list.removeLast();
}

void WSTabCore::on_redo() {
  if (!ws_ready_check()) return;
  if (undo_step_list.isEmpty()) {
    // Nothing failed: a note, not an error box.
    emit status_message(QStringLiteral("No Steps found to redo."));
    return;
  }
  const Undone undone = undo_step_list.takeLast();
  _wsm->add_sys_log_success(QStringLiteral("Redo step requested"));
  if (undone.replacement) {
    // The steps after the replacing run, as it recorded them.
    if (run_step_list(undone.replacement->after, true, true))
      _replacements.append(*undone.replacement);
    else
      undo_step_list.append(undone);
    return;
  }
  if (!run_step(undone.step, true)) undo_step_list.append(undone);
}

// ---- change tracking

void WSTabCore::ws_changed(bool auto_save) {
  if (auto_save) _auto_save_ws();
  emit tab_title_changed(has_changes());
  emit worksheet_changed();
}

QString WSTabCore::get_autosave_path() const {
  if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(_save_conn_conf)) {
    const QFileInfo fi(local->file_path);
    QString name = fi.fileName();
    if (name.endsWith(CoreDef::APP_FILE_TYPE)) name.chop(CoreDef::APP_FILE_TYPE.size());
    // The tab's own id keeps another application's (or another tab's) unsaved work on the same file apart.
    const QString file = QStringLiteral(".") + name + QStringLiteral(".") + core_conf_glbl().current_username.get() +
                         QStringLiteral(".") + _owner_id + CoreDef::APP_FILE_TYPE;
    return QDir(fi.path()).filePath(file);
  }
  const QString folder = CoreDef::AUTOSAVE_PATH();
  QDir dir(folder);
  if (!dir.exists() && !QDir().mkdir(folder))
    throw Error(QStringLiteral("Could not create the autosave folder %1").arg(folder));
  // The worksheet's own id and the tab's keep two worksheets, or two applications, from sharing one file.
  const auto ws = _wsm->ws();
  const QString id = ws ? ws->ws_uuid() : QString();
  return dir.filePath(file_safe(_tab_name) + (id.isEmpty() ? QString() : QStringLiteral(".") + id) +
                      QStringLiteral(".") + _owner_id + CoreDef::APP_FILE_TYPE);
}

void WSTabCore::_auto_save_ws() {
  // The change is unsaved work of this tab whether or not a file holds it.
  _unsaved = true;
  QString path;
  try {
    path = get_autosave_path();
    // The worksheet file its steps continue, as this tab last read or wrote it: a write by anyone since tells
    // that the file changed after these steps were taken from it.
    QJsonObject autosave_of;
    if (!from_file().isEmpty()) autosave_of.insert(QStringLiteral("file"), from_file());
    if (!_known_file.isEmpty()) autosave_of.insert(QStringLiteral("stamp"), QString::fromLatin1(_known_stamp.toHex()));
    // With it the record of replaced sorts, for Undo after a recovery. Rows that live only in memory (or in the
    // worksheet file) are written with it: kept aside, it is a worksheet of its own.
    _wsm->set_replaced_sorts(_replacements);
    // Written under a temporary name and renamed into place: a write that fails leaves the previous file whole.
    _wsm->save_ws_to_local_path(path, data_only_here() || rows_live_only_in_files(*_wsm), autosave_of);
  } catch (...) {
    const QString reason = Err::current_exception_user_text().section(QLatin1Char('\n'), 0, 0);
    log().error(QStringLiteral("Could not auto save worksheet"), true);
    if (!_autosave_failure_told) {
      _autosave_failure_told = true;
      const bool kept = !path.isEmpty() && QFile::exists(path);
      emit autosave_failed(
          (reason.isEmpty() ? QStringLiteral("Could not auto save the worksheet %1").arg(_tab_name) : reason) +
          QStringLiteral("\n\nThe worksheet %1 could not be auto saved. ").arg(_tab_name) +
          (kept ? QStringLiteral("The previous autosave is kept; the latest changes are only in this window "
                                 "until the worksheet is saved.")
                : QStringLiteral("Its changes are only in this window until the worksheet is saved.")));
    }
    return;
  }
  _autosave_failure_told = false;
  _recorded_state = _state_fingerprint();
  // The rename gives the file a fresh entry without the hidden mark: it is set on the file in place, each time.
  try {
    if (OSHelper::is_windows()) OSHelper::make_windows_file_hidden(path);
  } catch (...) {
    log().error(QStringLiteral("Could not hide the autosave file %1").arg(path), true);
  }
}

QByteArray WSTabCore::_state_fingerprint() const {
  const auto ws = _wsm ? _wsm->ws() : nullptr;
  if (!ws) return {};
  QJsonArray steps;
  for (const Step& s : ws->step_list()) steps << s.to_dict(SecretForm::CLEAR);
  const QJsonObject state{{"steps", steps}, {"sampling", ws->sampling_settings_copy().to_json()}};
  return QCryptographicHash::hash(QJsonDocument(state).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
}

bool WSTabCore::data_only_here() const {
  if (_data_saved || !std::dynamic_pointer_cast<InMemoryConnConf>(_conn_conf)) return false;
  auto ws = _wsm->ws();
  return ws && ws->df() && !_wsm->is_closed();
}

bool WSTabCore::has_changes() const {
  // Data that exists nowhere else (pasted, made in memory) is unsaved work until it is saved with its rows.
  if (data_only_here()) return true;
  if (!_unsaved) return false;
  // A worksheet whose steps removed every row still holds unsaved steps.
  auto ws = _wsm->ws();
  return ws && ws->df() && !_wsm->is_closed();
}

// ---- jobs that use the worksheet

void WSTabCore::set_initial_steps(const QList<Step>& steps) {
  _initial_steps = steps;
  _pending_replay_steps = steps;
}

void WSTabCore::start_free_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) {
  thread_manager->start_thread(job, std::move(on_finished));
}

void WSTabCore::start_ws_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) {
  _job_started();
  thread_manager->start_thread(
      job,
      [self = QPointer<WSTabCore>(this), on_finished = std::move(on_finished)](TVXThread* t) {
        if (!self) return;
        self->_job_ended();
        if (!self->_deleted && on_finished) on_finished(t);
      },
      false);
}

// ---- deferred actions

void WSTabCore::add_future_action(const FutureAction& action) { _future_action_list.append(action); }

bool WSTabCore::_step_run_succeeded(const std::optional<QList<OPResult>>& op_result_list) {
  if (!op_result_list || op_result_list->isEmpty()) return false;
  for (const OPResult& r : *op_result_list)
    if (!r.success) return false;
  return true;
}

std::optional<FutureAction> WSTabCore::_pop_future_action() {
  if (_future_action_list.isEmpty()) return std::nullopt;
  return _future_action_list.takeFirst();
}

void WSTabCore::_handle_future_actions() {
  // A busy tab keeps its queue: the action is taken once the tab is ready again.
  if (!ready()) {
    _future_actions_waiting = !_future_action_list.isEmpty();
    return;
  }
  _future_actions_waiting = false;
  if (auto action = _pop_future_action()) emit future_action_due(*action);
}

// ---- closing

void WSTabCore::delete_() {
  if (_deleted) return;
  _deleted = true;
  _loading = false;
  _keep_heart_beat_on = false;
  // Python code a step is running would otherwise keep the job (and the worksheet's data) until it ends.
  if (_wsm) _wsm->cancel_running_code();
  try {
    thread_manager->disconnect();
  } catch (const std::exception& e) {
    log().error(QStringLiteral("Could not detach the worksheet's jobs: ") + QString::fromUtf8(e.what()));
  }
  // Jobs that use the worksheet finish their work; the data is released once the last of them has ended.
  auto* clean = new CleanUpThread(_jobs_parent, _wsm);
  _job_started();
  thread_manager->start_thread(
      clean,
      [self = QPointer<WSTabCore>(this)](TVXThread* t) {
        if (self) self->_on_clean_up_thread_finished(static_cast<CleanUpThread*>(t));
      },
      false);
  try {
    const QString path = get_autosave_path();
    if (QFile::exists(path)) QFile::remove(path);
  } catch (...) {
    log().error(QStringLiteral("Could not remove the autosave file"), true);
  }
  if (_file_noted) WsFileUsers::note_closed(_owner_id);
  _file_noted = false;
  _future_action_list.clear();
  clear_col_stats_cache();
  _release_if_idle();
}

void WSTabCore::_on_clean_up_thread_finished(CleanUpThread* job) {
  const bool already_gone = job->op_result.error_code == OPResultErrorCode::NOT_FOUND;
  if (!job->success() && (_worker_process_gone || (_quiet_gone_clean_up && already_gone)))
    log().info(QStringLiteral("The worker process of %1 had already ended: ").arg(_tab_name) + job->op_result.msg);
  else if (!job->success())
    emit clean_up_failed(job);
  // The worker's figures change with the process gone (or not): the views show them afresh.
  if (const auto node = _wsm ? _wsm->node() : nullptr) CloudWorkerServices::get().refresh_node_system_stat(node);
  _job_ended();
}

void WSTabCore::_release_if_idle() {
  if (_released || _running_jobs > 0) return;
  _released = true;
  // A detached loader releases the worksheet itself when it ends; releasing twice is harmless.
  if (!_loader_running) _wsm->delete_();
  emit deleted();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_ws_tab_core.cpp"
