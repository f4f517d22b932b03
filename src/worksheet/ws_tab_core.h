#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/thread_manager.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/left_autosave.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/future_action.h"

class BusyNotificationThread;
class SaveWsThread;
class CleanUpThread;
class ExportDataThread;
class LoaderThread;
class StepOnNodeThread;
class GetWSStateThread;
class GetDFThread;
class CleanUpThread;
class StepThread;

namespace tavrixcore {
class CloudNode;
}

// The worksheet tab's work without its widgets: the worksheet manager, loading, the step pipeline, undo and
// redo, change tracking with the autosave file, saving, exporting and closing. It owns every background job
// that touches the worksheet and is ready only when none of them runs. The tab shows what it reports
// through its signals. User-interface thread.
class WSTabCore : public QObject {
  Q_OBJECT

 public:
  inline static const QString BUSY_MSG = QStringLiteral("Worksheet is busy..");
  inline static const QString WORKER_STEPS_BUSY_MSG =
      QStringLiteral("Communicating with the Cloud Worker to run steps..");
  inline static const QString EXPORT_BUSY_MSG = QStringLiteral(
      "Worksheet is still busy with other operations.\n\nPlease wait for the worksheet to be free before exporting "
      "data.");
  inline static const QString REBUILDING_MSG = QStringLiteral(
      "The worksheet is being rebuilt on a new worker process of its Cloud Worker, with every step it holds. "
      "Run this again once it is back.");
  inline static const QString WORKER_ONLY_MSG = QStringLiteral(
      "This advanced step can only run on a Cloud Worker.\nPlease start a new Cloud Worker or use an existing one to "
      "run this step.");
  inline static const QString UNTRUSTED_QUESTION = QStringLiteral(
      "This worksheet holds steps that run code (Python, SQL, snippets or functions) written outside this "
      "installation.\n\nRun that code now?");
  inline static const QString UNTRUSTED_SKIPPED_MSG = QStringLiteral(
      "The steps that run code from outside this installation were not run; they are marked as failed in the "
      "step list. Review them in the Steps dialog.");

  // jobs_parent: the owner handed to the jobs (the tab). Throws InvalidInputError when conn_conf is missing
  // or a source that needs a Cloud Worker has none.
  WSTabCore(QObject* jobs_parent, const QString& tab_name, tavrixcore::ConnConfPtr conn_conf,
            std::shared_ptr<tavrixcore::CloudNode> node = {}, tavrixcore::EngConfPtr node_eng_conf = {},
            std::optional<tavrixcore::SamplingSettings> sampling_settings = std::nullopt);
  ~WSTabCore() override;

  // readiness
  bool ready() const;
  bool is_deleted() const { return _deleted; }
  int running_job_count() const { return _running_jobs; }

  // loading
  void load();
  QString busy_msg() const;

  // A running step run (Python, SQL, snippet, any step) can be stopped: its steps are not recorded and the data
  // stays as it was before them. On a worksheet of a Cloud Worker the wait for the worker ends at once, its
  // worker process is ended, and worker_steps_stopped asks for the rebuild on a new one with the steps before
  // the stopped ones. False when nothing stoppable runs.
  bool can_stop_steps() const;
  bool stop_steps();
  // Whether the last local step run ended by a stop.
  bool last_run_stopped() const { return _last_run_stopped; }
  inline static const QString STEPS_BUSY_MSG = QStringLiteral("Running steps..");
  inline static const QString STEPS_STOPPED_MSG =
      QStringLiteral("Step stopped: it was not applied and the data is as it was before it");
  inline static const QString WORKER_STEPS_STOPPED_MSG = QStringLiteral(
      "Step stopped: it was not applied, and the worksheet was rebuilt on a new worker process of its Cloud Worker "
      "with the steps before it");

  // undo and redo: Undo gives back the steps before the last one; after a run that replaced recorded steps (a
  // sort in place of the earlier sorts) the steps it replaced. Redo gives back the steps after it.
  void on_undo();
  void on_redo();
  void clear_undo_history() { undo_step_list.clear(); }

  // change tracking: the tab has unsaved work from its own changes since it was loaded or last saved (or from the
  // autosave of an ended application it was asked to show), never from another application's
  void ws_changed(bool auto_save = true);
  bool has_changes() const;
  // True while the worksheet holds in-memory data (pasted, say) not yet saved with its rows anywhere.
  bool data_only_here() const;

  // saving and exporting
  inline static const QString CHANGED_ON_DISK_TITLE = QStringLiteral("File changed on disk");
  inline static const QString OPEN_ELSEWHERE_TITLE = QStringLiteral("Open in another application");
  // Whether `target` is the local worksheet file this tab read or last wrote, and something else wrote it since.
  bool changed_on_disk(const tavrixcore::ConnConfPtr& target) const;
  // The application that made the tab (an AppInstance id), and the tab's own id among every application's tabs:
  // its autosave file and its record of the open file carry it.
  const QString& app_id() const { return _app_id; }
  const QString& owner_id() const { return _owner_id; }
  // Save or Save As to a chosen worksheet file, written by a job: the answer says it started (or was refused);
  // save_finished reports the write, and the tab's rename is asked for only after a successful one.
  tavrixcore::OPResult save_to(tavrixcore::ConnConfPtr conn_conf, bool include_data);
  // Export data (input none) or apply the steps to input; false when refused.
  bool export_data(tavrixcore::ConnConfPtr output_conn_conf, tavrixcore::ConnConfPtr input_conn_conf = {});

  // closing: detaches or interrupts the jobs; the data is released once no job uses it. Safe to repeat.
  void delete_();

  // untrusted code steps of an opened worksheet: the answer of the question asked once after loading
  void set_untrusted_code_answer(bool run_code);

  // The autosaves ended applications left for the opened worksheet file, offered one at a time once the tab is
  // ready (left_autosave_offered); each stays where it is until its answer. SHOW applies its steps (refused while
  // the tab has unsaved changes of its own or is busy), and it is removed once they are applied and autosaved here.
  enum class LeftAutosaveAnswer { SHOW, KEEP_ASIDE, DISCARD };
  // The autosave now offered, if any.
  const tavrixcore::LeftAutosave* offered_left_autosave() const;
  bool can_show_left_autosave() const;
  // False when the answer could not be carried out (reported); the autosave then stays offered.
  bool answer_left_autosave(LeftAutosaveAnswer answer);

  QString tab_name() const { return _tab_name; }
  void set_tab_name(const QString& name);
  // The tab's id among the application's tabs: a tab that replaces it (a move to a Cloud Worker, a rebuild, a
  // reopen there) finds it by that id and takes over what travels with the sheet.
  void set_tab_id(int tab_id);
  // Takes the record of replaced sorts (Undo gives them back) and the worksheet file the sheet came from from
  // the tab `tab_id`, when it is still there; before the load.
  void take_over_from_tab(int tab_id);
  // The worksheet file the sheet was read from or last saved to, here or in the tab it replaced.
  QString from_file() const { return _known_file.isEmpty() ? _from_file : _known_file; }

  // Column statistics of the single selected column: the cache and the rules that keep figures from
  // describing another column or data from before a step.
  enum class ColStatsChange {
    HIDE,         // not exactly one visible column, or not a numeric or boolean one
    KEEP,         // its figures are on display
    SHOW_CACHED,  // show the cached record
    START_JOB,    // hide meanwhile and start a job for the column
    WAIT_FOR_JOB  // hide meanwhile: a job for the column over the current data runs
  };
  // selected: the visible selected columns; dtype_name: the element type of the single one.
  ColStatsChange col_stats_change(const QStringList& selected, const QString& dtype_name, bool figures_shown);
  static bool col_stats_qualify(const QString& dtype_name);
  std::shared_ptr<const tavrixcore::ColStats> cached_col_stats(const QString& col_name) const;
  void clear_col_stats_cache();
  // Records a job for col_name over the current data; answers the data version it computes.
  quint64 col_stats_job_started(const QString& col_name);
  // Takes a finished job's result. It is cached only when no step or load ran since the job started; the
  // answer is true when it should be shown: cached and its column still the single selected one.
  bool col_stats_job_finished(const QString& col_name, quint64 data_version,
                              const std::shared_ptr<tavrixcore::ColStats>& col_stats, const QStringList& selected);
  bool col_stats_job_running(const QString& col_name) const;
  // Grows with every load and step run: what a job computed before it no longer describes the data.
  quint64 data_version() const { return _data_version; }

  // Runs a job that uses the worksheet: the worksheet is busy until it ends; on_finished runs once it is
  // ready again (not after closing).
  void start_ws_job(TVXThread* job, std::function<void(TVXThread*)> on_finished);

  // True when ready; otherwise reports busy_refused(BUSY_MSG) and answers false.
  bool ws_ready_check();

  // Deferred actions, carried out in order once the tab is ready after a step run; the count waiting, and
  // dropping those queued from index on (a refused run's).
  void add_future_action(const FutureAction& action);
  qsizetype future_action_count() const { return _future_action_list.size(); }
  void drop_future_actions_from(qsizetype index) {
    _future_action_list.remove(index, _future_action_list.size() - index);
  }

  // The worksheet's source, its Cloud Worker (none for a local worksheet) and that worker's engine (null without
  // one), the worksheet file it saves to (none until it has one), and the worksheet.
  tavrixcore::ConnConfPtr conn_conf() const { return _conn_conf; }
  std::shared_ptr<tavrixcore::CloudNode> node() const { return _node; }
  tavrixcore::EngConfPtr node_eng_conf() const { return _node_eng_conf; }
  tavrixcore::ConnConfPtr save_conn_conf() const { return _save_conn_conf; }
  tavrixcore::WorksheetManagerPtr wsm() const { return _wsm; }
  // Whether the worker heartbeat is sent; a long worker task pauses it.
  bool heart_beat_on() const { return _keep_heart_beat_on; }
  void set_heart_beat_on(bool on) { _keep_heart_beat_on = on; }
  // The steps handed to the tab at opening, applied after its load; a rebuilt worksheet's replay stays
  // pending until it got through.
  void set_initial_steps(const QList<tavrixcore::Step>& steps);
  // The whole list a rebuilt worksheet replays, kept until the replay got through: a rebuild started before
  // then replays this list again, never the shorter one the worksheet holds meanwhile.
  const std::optional<QList<tavrixcore::Step>>& pending_replay() const { return _pending_replay_steps; }
  void set_pending_replay(const QList<tavrixcore::Step>& steps) { _pending_replay_steps = steps; }
  // Runs a job on the core's runner without making the worksheet busy (the tab's column statistics).
  void start_free_job(TVXThread* job, std::function<void(TVXThread*)> on_finished);

  // step pipeline; false when the run was refused
  bool run_step(const tavrixcore::Step& step, bool is_undo_redo = false, const QString& success_msg = {});
  bool run_step_list(const QList<tavrixcore::Step>& step_list, bool is_undo_redo = false, bool reset_steps = false,
                     bool trigger_auto_save = true, const QString& success_msg = {});
  // A new sort: it replaces the recorded sorts that no later step's values rest on, as a replay of the new list
  // from the load; Undo then gives back the steps it replaced. Without a sort to replace it runs as a new step.
  bool run_sort(const tavrixcore::Step& sort_step);
  // Fetches the worker's sample of the worksheet into the manager; the grid follows when it arrives.
  void start_get_df_thread(bool prev_req_had_node_only_step = false, const QString& success_msg = {});

  // saving: the autosave file, and the worksheet file written when the worksheet is free (reported through
  // op_result_reported)
  QString get_autosave_path() const;
  tavrixcore::OPResult save_ws(tavrixcore::ConnConfPtr conn_conf, bool include_data = true, bool rename_after = false);

  // The worker process of the worksheet: true when result says it is gone (the first such result sends
  // worker_process_gone); once gone nothing is left to stop when the tab closes, and the steps the worker never
  // took (with reset: they replace the recorded steps) go to the rebuild.
  bool note_worker_process_gone(const tavrixcore::OPResult& result);
  bool is_worker_process_gone() const { return _worker_process_gone; }
  // A new worker process runs the worksheet.
  void clear_worker_process_gone() { _worker_process_gone = false; }
  // The steps the worker never took and whether they replace the recorded ones; taken, they are cleared.
  std::pair<QList<tavrixcore::Step>, bool> take_unsent_node_steps();
  // Sets the steps a rebuild adds to the recorded ones: those the worker took in the stopped run before the
  // batch it was running.
  void keep_steps_before_stopped_batch();
  // The worksheet goes without the user closing it (replaced, or a replacement that did not load): a worker
  // process found already gone at its clean-up is no news.
  void mark_quiet_gone_clean_up() { _quiet_gone_clean_up = true; }

  // The column whose figures are (or were last asked to be) on display; the histogram filters act on it.
  QString hist_col_name() const { return _last_hist_col_name; }
  void set_hist_col_name(const QString& col_name) { _last_hist_col_name = col_name; }
  tavrixcore::SamplingSettings sampling_settings() const;

 signals:
  void ready_changed(bool ready);
  void busy_refused(const QString& msg);
  void busy_message(const QString& msg);                   // show the busy label
  void save_finished(const tavrixcore::OPResult& result);  // a save's write ended (reported already)
  void load_finished(LoaderThread* job);                   // report and fill the grid
  void step_run_starting();                                // before a step job starts: keep the grid's view state
  // A rename step succeeded: the view states and statistics already carry the new names.
  void columns_renamed(const QList<std::pair<QString, QString>>& pairs);
  void step_run_finished(StepThread* job);   // refresh the grid and report the results
  void tab_title_changed(bool has_changes);  // " *" mark
  void worksheet_changed();                  // after every change: refresh what shows the worksheet
  void error_box(const QString& msg);        // the tab's error box
  void status_message(const QString& msg);   // a note for the status bar (nothing went wrong)
  void popup_error(const QString& msg, const QString& title);
  // The autosave could not be written (once until it works again); msg's first line names the cause.
  void autosave_failed(const QString& msg);
  void op_result_reported(const tavrixcore::OPResult& result);
  void rename_requested(const QString& new_name);
  void export_finished(ExportDataThread* job);
  void node_steps_finished(StepOnNodeThread* job);
  // The worker refused a step of a rebuilt worksheet's replay (not for a lost process): the whole list stays in
  // pending_replay_steps, to be retried or changed; sent in place of node_steps_finished.
  void replay_refused(const tavrixcore::OPResult& result);
  // The worker's state poll ended: report it (issues under `issues_intro`; after an export, its outcome).
  void ws_state_finished(GetWSStateThread* job, const QString& issues_intro);
  void df_fetched(GetDFThread* job);         // report; on success the grid shows the fetched sample
  void clean_up_failed(CleanUpThread* job);  // the worker process of a closed worksheet could not be stopped
  // A worker job found the worksheet's worker process gone; sent once, in place of that job's result.
  void worker_process_gone();
  // A stopped worker step run has asked for its worker process to end; rebuild the worksheet once it is ready,
  // after keep_steps_before_stopped_batch().
  void worker_steps_stopped();
  void untrusted_code_question(const QString& msg);  // answer with set_untrusted_code_answer()
  // The worksheet file just opened is open in another living application on this home too.
  void open_elsewhere(const QString& msg);
  // An ended application's autosave of the opened file waits for an answer (answer_left_autosave).
  void left_autosave_offered(const QString& msg, bool can_show);
  void future_action_due(const FutureAction& action);
  void deleted();

 private:
  // The core's tests drive the pipeline directly.
  friend class TestWSTabCore;
  friend struct WSTabTestAccess;

  static bool _has_predict_api_step(const QList<tavrixcore::Step>& step_list);
  void _reset_col_view_stat_if_needed(const QList<tavrixcore::Step>& step_list);
  // Moves the per-column records to the new names of the rename steps that succeeded.
  void _follow_renames(const QList<tavrixcore::Step>& step_list,
                       const std::optional<QList<tavrixcore::OPResult>>& op_result_list);

  void _auto_save_ws();
  void _on_save_finished(SaveWsThread* job, const QString& old_autosave);
  // A worksheet file just loaded: finds the autosaves ended applications left for it, records the file as open
  // here and says when another application has it open too.
  void _on_ws_file_loaded();
  // Offers the first left autosave when the tab is ready and none is being shown.
  void _offer_left_autosave();
  // A restore run ended: its autosave goes once its steps are applied.
  void _left_autosave_restored(bool success);
  QList<tavrixcore::LeftAutosave> _left_autosaves;
  QString _left_ws_file;
  bool _left_offered = false;  // the first of _left_autosaves was offered and waits for its answer
  bool _restoring_left = false;
  // The file of a local or worker worksheet file source; empty for any other source.
  static QString _ws_file_path(const tavrixcore::ConnConfPtr& c);

  // deferred actions
  static bool _step_run_succeeded(const std::optional<QList<tavrixcore::OPResult>>& op_result_list);
  std::optional<FutureAction> _pop_future_action();
  void _handle_future_actions();

  // A run that replaced recorded steps: the steps after the load before and after it.
  using Replacement = tavrixcore::WsFileReplacedSort;
  // What Undo took back, newest last: the step, and the replacement when it undid one.
  struct Undone {
    tavrixcore::Step step;
    std::optional<Replacement> replacement;
  };
  QList<Undone> undo_step_list;
  // The replacements Undo may still give back, newest last; each holds while Undo can walk back to it.
  QList<Replacement> _replacements;
  int _tab_id = -1;
  QString _from_file;  // taken over from a replaced tab
  static QHash<int, WSTabCore*>& _cores_by_tab_id();
  static constexpr qsizetype MAX_REPLACEMENTS = 100;
  bool _replacing_run = false;
  // Drops the replacements whose steps no longer start `steps` (the recorded list after a run, load left out).
  void _forget_replacements_not_starting(const QList<tavrixcore::Step>& steps);
  QPointer<StepOnNodeThread> current_step_node_thread;
  QPointer<StepThread> _step_job;  // the local step run, while it runs
  bool _last_run_stopped = false;

  void _job_started();
  void _job_ended();
  void _release_if_idle();
  void _load_finished(LoaderThread* job);
  void _busy_notification_check(BusyNotificationThread* job);
  // Runs the steps handed to the tab at opening; replay_recorded also replays the worksheet's own steps.
  void _run_initial_step_list(bool replay_recorded);
  void _run_step_finished(StepThread* job);
  void _queue_for_node(const QList<tavrixcore::Step>& step_list, bool reset_steps, bool needs_node,
                       const QString& success_msg);
  void _start_node_queue();
  void _run_step_node_finished(StepOnNodeThread* job);
  GetWSStateThread* _start_get_ws_state_thread(bool prev_req_had_node_only_step, bool refresh_df_when_ready,
                                               const QString& success_msg, const QString& error_msg);
  void _get_ws_state_finished(GetWSStateThread* job);
  void _on_stopped_process_ended(CleanUpThread* job);
  void _get_df_finished(GetDFThread* job);
  void _on_clean_up_thread_finished(CleanUpThread* job);
  // Drops the pending replay once the worksheet's own step list holds it.
  void _settle_pending_replay();
  void _on_export_data_finished(ExportDataThread* job);

  tavrixcore::ConnConfPtr _conn_conf;
  std::shared_ptr<tavrixcore::CloudNode> _node;
  tavrixcore::EngConfPtr _node_eng_conf;
  tavrixcore::ConnConfPtr _save_conn_conf;
  tavrixcore::WorksheetManagerPtr _wsm;
  // The core's job runner; the tab's column statistics jobs run on it too.
  std::unique_ptr<ThreadManager> thread_manager;
  bool _keep_heart_beat_on = false;
  std::optional<QList<tavrixcore::Step>> _initial_steps;
  std::optional<QList<tavrixcore::Step>> _pending_replay_steps;
  bool _worker_process_gone = false;
  bool _quiet_gone_clean_up = false;
  // The worker refused a step of the pending replay: it stays pending until a replay of the whole list runs.
  bool _replay_refused = false;
  QList<tavrixcore::Step> _unsent_node_steps;
  bool _unsent_node_reset = false;
  QList<std::shared_ptr<tavrixcore::ColStats>> _col_stats_cache_list;
  QString _last_hist_col_name;

  QObject* _jobs_parent;
  QString _tab_name;
  int _running_jobs = 0;
  bool _loading = false;
  bool _loader_running = false;
  bool _deleted = false;
  bool _released = false;
  bool _local_job_running = false;
  // Steps for the worker that a finished queue job left behind; they go first into the next one.
  QList<tavrixcore::Step> _node_carry_over;
  bool _node_carry_over_reset = false;
  // A finished local step run owes one deferred action, taken when the tab is ready.
  bool _future_actions_waiting = false;
  bool _data_saved = false;
  // Changes since the load or the last save (autosaved or not), an ended application's autosave shown included.
  bool _unsaved = false;
  QString _app_id;
  QString _owner_id;
  // The local worksheet file this tab read or last wrote, and its stamp (SafeWrite::stamp) then.
  QString _known_file;
  QByteArray _known_stamp;
  bool _file_noted = false;  // recorded as open in WsFileUsers
  // The failing autosave was reported; said once until a write works again.
  bool _autosave_failure_told = false;
  // The steps and sampling of the worksheet as last loaded, saved or autosaved: a run that leaves them as they
  // were (a failed step) writes no autosave and adds no unsaved work.
  QByteArray _recorded_state;
  QByteArray _state_fingerprint() const;
  // A worker step run lasts from sending its steps until the worker is free again (the wait for it included);
  // the serial tells one run's busy note from the next one's.
  bool _node_run_active = false;
  quint64 _node_run_serial = 0;
  QPointer<GetWSStateThread> _node_state_job;  // the wait of the run, while it waits
  bool _node_stop_requested = false;
  // The batches the worker took in the current (or stopped) run, in order, each with its reset.
  QList<std::pair<QList<tavrixcore::Step>, bool>> _node_run_taken;
  QList<FutureAction> _future_action_list;
  quint64 _data_version = 0;
  // Column statistics jobs that run, by column, with the data version each computes.
  QHash<QString, quint64> _col_stats_jobs;
};
