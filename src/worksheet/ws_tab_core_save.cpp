// The core's saving and exporting: the worksheet file written by a job, Save and Save As, and the data export
// or the steps applied to another source.

#include "worksheet/ws_tab_core.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step_type.h"
#include "tavrixcore/util/safe_write.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/save_ws_thread.h"
#include "worksheet/ws_file_users.h"

using namespace tavrixcore;

namespace {

// Saves the worksheet and exports its data on threads, and keeps track of which file on disk the
// worksheet belongs to. save_to checks the target and calls save_ws, whose job ends in
// _on_save_finished; there the known file, its stamp and the state fingerprint are brought up to
// date. changed_on_disk later compares that stamp with the file, and _on_ws_file_loaded looks for
// left autosaves and other applications holding the file. Exports run through their own job and
// leave the save state alone.
bool same_file(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  // canonicalFilePath resolves links but is empty for a file that does not exist, so a target not
  // yet written is compared by its cleaned absolute path instead.
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace

// A null pointer and any other kind of connection both give an empty path, which save_to takes as
// a target it cannot save to.
QString WSTabCore::_ws_file_path(const ConnConfPtr& c) {
  if (auto l = std::dynamic_pointer_cast<LocalFileConnConf>(c)) return l->file_path;
  if (auto n = std::dynamic_pointer_cast<NodeFileConnConf>(c)) return n->file_path;
  return {};
}

// ---- saving and exporting

OPResult WSTabCore::save_ws(ConnConfPtr target, bool include_data, bool rename_after) {
  if (!ready()) {
    // The refusal goes out as a signal and as the return value, so a caller that shows the result
    // too would tell the user twice.
    emit busy_refused(BUSY_MSG);
    return OPResult::fail(BUSY_MSG, {}, OPResultErrorCode::BUSY);
  }
  // The job gets the column views read here: the live list belongs to this thread. The file carries the record
  // of replaced sorts, so that Undo gives them back after a reopen.
  const auto ws = _wsm->ws();
  _wsm->set_replaced_sorts(_replacements);
  auto* job =
      new SaveWsThread(_jobs_parent, _wsm, target, include_data, ws ? ws->col_view_stat_list() : QList<ColViewStat>());
  job->rename_after = rename_after;
  // Read before the job starts and carried along, so the autosave removed at the end is the one
  // that belonged to the worksheet when the save began.
  const QString old_autosave = get_autosave_path();
  start_ws_job(job, [self = QPointer<WSTabCore>(this), old_autosave](TVXThread* t) {
    if (self) self->_on_save_finished(static_cast<SaveWsThread*>(t), old_autosave);
  });
  const QString path = _ws_file_path(target);
  auto* busy = new BusyNotificationThread(_jobs_parent, QStringLiteral("Saving worksheet to ") + path);
  thread_manager->start_thread(busy, [self = QPointer<WSTabCore>(this)](TVXThread* t) {
    if (self) self->_busy_notification_check(static_cast<BusyNotificationThread*>(t));
  });
  // Success here means the save has started; its outcome comes later through op_result_reported
  // and save_finished.
  return OPResult::ok(QStringLiteral("Saving worksheet to %1").arg(path));
}

// A failed save changes none of the fields below, so the worksheet stays unsaved and its autosave
// stays on disk, yet both result signals still go out.
void WSTabCore::_on_save_finished(SaveWsThread* job, const QString& old_autosave) {
  const OPResult r = job->op_result;
  emit op_result_reported(r);
  if (r.success) {
    // A save without data leaves the flag as it was, so an earlier save with data still counts.
    if (job->include_data) _data_saved = true;
    _save_conn_conf = job->target;
    if (QFile::exists(old_autosave)) QFile::remove(old_autosave);
    _unsaved = false;
    _autosave_failure_told = false;
    if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(job->target)) {
      // Must be worked out before _known_file is overwritten, or the path would be compared with
      // itself and a Save As would never register the new file.
      const bool other_file = _known_file.isEmpty() || !same_file(_known_file, local->file_path);
      _known_file = local->file_path;
      _known_stamp = job->saved_stamp;
      if (other_file || !_file_noted) {
        WsFileUsers::note_open(_known_file, _app_id, _owner_id);
        _file_noted = true;
      }
    }
    // Later states are measured against this fingerprint, as _get_df_finished does to decide
    // whether the worksheet has changed.
    _recorded_state = _state_fingerprint();
    emit tab_title_changed(has_changes());
    if (job->rename_after) {
      const QString path = _ws_file_path(job->target);
      // "sales.final.dat" gives "sales.final". A name without a dot, such as "notes", leaves
      // section() empty, and so does ".dat" through its empty base name; both then fall back to
      // the full file name.
      const QString new_name = QFileInfo(path).completeBaseName().isEmpty()
                                   ? QString()
                                   : QFileInfo(path).fileName().section(QLatin1Char('.'), 0, -2);
      const QString name = new_name.isEmpty() ? QFileInfo(path).fileName() : new_name;
      if (name != _tab_name) emit rename_requested(name);
    }
  }
  emit save_finished(r);
}

bool WSTabCore::changed_on_disk(const ConnConfPtr& target) const {
  auto local = std::dynamic_pointer_cast<LocalFileConnConf>(target);
  // A target other than the known file answers false: there is no stamp to compare it with.
  if (!local || _known_file.isEmpty() || !same_file(local->file_path, _known_file)) return false;
  // A file gone since is no one's work: saving puts it back.
  const QByteArray now = SafeWrite::stamp(local->file_path);
  return !now.isEmpty() && now != _known_stamp;
}

void WSTabCore::_on_ws_file_loaded() {
  auto local = std::dynamic_pointer_cast<LocalFileConnConf>(_save_conn_conf);
  // The pointers are compared, not the paths: this goes on only while the save target is the very
  // object the worksheet was loaded from.
  if (!local || _save_conn_conf != _conn_conf) return;
  // A failed search for autosaves is logged and goes no further, so the check for other
  // applications below still runs.
  try {
    _left_ws_file = local->file_path;
    _left_autosaves = LeftAutosave::find(local->file_path);
    _left_offered = false;
  } catch (...) {
    log_manager_glbl().get_logger().error(QStringLiteral("Could not look for an autosave left behind"), true);
  }
  // The other users are read before this worksheet is noted as one, and the note is made even when
  // there are none.
  const QStringList others = WsFileUsers::other_apps_with(local->file_path, _app_id);
  WsFileUsers::note_open(local->file_path, _app_id, _owner_id);
  _file_noted = true;
  if (others.isEmpty()) return;
  QStringList pids;
  for (const QString& app : others) pids << WsFileUsers::pid_of(app);
  emit open_elsewhere(
      QStringLiteral("%1 is open in another Tavrix application on this computer too (process %2).\n\nEach "
                     "application keeps its own unsaved changes. A Save over a file the other one saved since asks "
                     "first.")
          .arg(QDir::toNativeSeparators(QFileInfo(local->file_path).absoluteFilePath()),
               pids.join(QStringLiteral(", "))));
}

OPResult WSTabCore::save_to(ConnConfPtr target, bool include_data) {
  const QString path = _ws_file_path(target);
  // Unlike a busy refusal, an unsupported or null target throws, so callers have to handle both an
  // exception and a failed result.
  if (path.isEmpty())
    throw NotSupportedError(QStringLiteral("Saving to location : %1 is not implemented")
                                .arg(target ? target->type_name() : QStringLiteral("None")));
  return save_ws(target, include_data, true);
}

bool WSTabCore::export_data(ConnConfPtr output_conn_conf, ConnConfPtr input_conn_conf) {
  if (!output_conn_conf) {
    emit popup_error(QStringLiteral("Please select destination to save"), {});
    return false;
  }
  if (!ready()) {
    emit popup_error(EXPORT_BUSY_MSG, QStringLiteral("Busy"));
    return false;
  }
  const bool local_out = std::dynamic_pointer_cast<LocalFileConnConf>(output_conn_conf) != nullptr;
  // Stays unset for a plain export; it is filled only when the recorded steps are to be applied to
  // another source, which needs a worker.
  std::optional<QList<Step>> steps;
  QString ok_msg, err_msg;
  if (!input_conn_conf) {
    // A worker answers once the file is complete, so every export ends completed. A local one names its file.
    ok_msg = QStringLiteral("Data export completed successfully.\n");
    if (local_out)
      ok_msg += QStringLiteral("Written to %1")
                    .arg(QDir::toNativeSeparators(
                        QFileInfo(std::static_pointer_cast<LocalFileConnConf>(output_conn_conf)->file_path)
                            .absoluteFilePath()));
    err_msg = QStringLiteral("Error occurred during Data Export");
  } else {
    if (!_wsm->node()) {
      emit error_box(QStringLiteral("Please load data using a Cloud Worker to apply steps"));
      return false;
    }
    steps = _wsm->ws()->step_list();
    ok_msg = QStringLiteral("Completed applying steps to a new data source and saving the result.");
    err_msg = QStringLiteral("Could not apply steps to a new data source.");
  }
  auto* job = new ExportDataThread(_jobs_parent, _wsm, output_conn_conf, input_conn_conf, _node_eng_conf, steps, ok_msg,
                                   err_msg);
  // Counted here rather than through start_ws_job, because _on_export_data_finished must count the
  // job out itself, after export_finished has gone out.
  _job_started();
  // Both callbacks share this flag, and whichever runs last frees it. The export clears it on
  // ending, so a busy notice that arrives late shows no label for finished work.
  auto running = std::make_shared<bool>(true);
  thread_manager->start_thread(
      job,
      [self = QPointer<WSTabCore>(this), running](TVXThread* t) {
        *running = false;
        if (!self) return;
        self->_on_export_data_finished(static_cast<ExportDataThread*>(t));
      },
      false);
  // A local export that takes a while shows the busy label until it ends.
  if (local_out && !input_conn_conf) {
    const QString path = std::static_pointer_cast<LocalFileConnConf>(output_conn_conf)->file_path;
    auto* busy = new BusyNotificationThread(_jobs_parent, QStringLiteral("Exporting data to ") + path);
    thread_manager->start_thread(busy, [self = QPointer<WSTabCore>(this), running](TVXThread* t) {
      if (self && *running) self->_busy_notification_check(static_cast<BusyNotificationThread*>(t));
    });
  }
  // True says that the export was started, not that it worked.
  return true;
}

void WSTabCore::_on_export_data_finished(ExportDataThread* job) {
  if (!_deleted) {
    // The export destination is recorded only once the export has worked.
    if (job->success() && !job->input_conn_conf && _wsm->ws())
      _wsm->ws()->set_export_data_step(
          Step(StepType::SAVE, StepParams{{StepParam::CONN_CONF, QVariant::fromValue(job->output_conn_conf)}}));
    emit export_finished(job);
  }
  // Reached for a deleted tab as well, since the _job_started in export_data needs its counterpart
  // either way.
  _job_ended();
}
