#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/future_action.h"

class MsgBox;
class QWidget;
class SignalRegistry;
class TVXThread;
class WSModelCommands;
class WSDeployCommands;

namespace tavrixcore {
class CloudNode;
}  // namespace tavrixcore

// What the worksheet tab's feature units (model commands, deployment, the worker link, quick sorts and filters)
// use of their tab. The tab implements it; tests drive the units through a fake. User-interface thread.
class WSFeatureHost {
 public:
  // A command carried out on the tab that replaces this one once the worksheet has moved to a worker.
  using CommandAfterMove = std::function<void(WSFeatureHost& host)>;

  virtual ~WSFeatureHost() = default;

  // identity and life
  virtual int ws_tab_id() const = 0;        // the tab's id, kept by a replacing tab's bookkeeping
  virtual QString ws_tab_name() const = 0;  // the tab's name, for titles and notes
  virtual bool is_closed() const = 0;       // the tab was closed or replaced: nothing more is shown
  virtual bool worksheet_gone() const = 0;  // the worksheet's work was released (closed core, no manager)

  // the worksheet and its Cloud Worker
  virtual tavrixcore::WorksheetManagerPtr wsm() const = 0;          // the worksheet manager
  virtual std::shared_ptr<tavrixcore::CloudNode> node() const = 0;  // the worker; null for a local worksheet
  virtual tavrixcore::EngConfPtr node_eng_conf() const = 0;         // the worker's engine; null without one
  virtual tavrixcore::ConnConfPtr conn_conf() const = 0;            // the worksheet's source
  virtual tavrixcore::SamplingSettings sampling_settings() const = 0;
  virtual bool is_worksheet_file() const = 0;  // opened from a worksheet file, which it saves back to

  // the window and its messages
  virtual QWidget* dialog_parent() const = 0;      // the main window: parent of the units' dialogs and jobs
  virtual QWidget* page() const = 0;               // the tab's page widget; null once it is gone
  virtual MsgBox* alerts() const = 0;              // the tab's error, information and question boxes; may be null
  virtual SignalRegistry* signal_hub() const = 0;  // the application's signal hub; null without a main window

  // readiness and progress
  virtual bool tab_ready() const = 0;         // the tab is ready for a command (not processing)
  virtual void set_ws_ready(bool value) = 0;  // marks the tab ready or busy, with its busy note
  virtual bool jobs_idle() const = 0;         // no job uses the worksheet
  virtual bool ws_ready_check() = 0;          // true when ready; otherwise reports the busy note, false
  virtual void update_progress_bar(int percent, const QString& text) = 0;
  virtual std::optional<int> progress_value() const = 0;  // the progress bar's value; none without the bar
  virtual void show_progress_bar(bool visible) = 0;
  virtual void set_action_enabled(const QString& action_name, bool is_enabled) = 0;

  // jobs
  // A job on the tab's runner that leaves the worksheet free; on_finished runs when it ends. With
  // auto_disconnect, closing the tab detaches it.
  virtual void start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished, bool auto_disconnect = true) = 0;
  // A job that uses the worksheet: busy until it ends; on_finished runs once it is ready (not after closing).
  virtual void start_ws_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) = 0;
  virtual void starting_long_running_node_task() = 0;  // pauses the worker heartbeat
  virtual void long_running_node_task_finished() = 0;  // resumes it
  virtual bool heart_beat_on() const = 0;              // the heartbeat is sent (not paused)

  // steps and deferred actions
  virtual bool run_step(const tavrixcore::Step& step) = 0;  // hands a step to the pipeline; false when refused
  // Runs the whole list in place of the recorded steps (a replay); false when refused.
  virtual bool replay_step_list(const QList<tavrixcore::Step>& step_list) = 0;
  // Fetches the worker's sample into the manager; the grid follows with success_msg.
  virtual void fetch_worker_sample(const QString& success_msg) = 0;
  virtual void add_future_action(const FutureAction& action) = 0;  // carried out once ready after a step run
  virtual qsizetype future_action_count() const = 0;
  virtual void drop_future_actions_from(qsizetype index) = 0;  // a refused run's queued actions go

  // commands of the tab the units start
  // The upload question; on Yes the worker dialog for an upload, then carried out on the replacing tab. False
  // when declined.
  virtual bool offer_move_to_worker(CommandAfterMove then) = 0;
  virtual void open_time_sample(const QStringList& columns) = 0;  // its dialog over columns, Visualize unticked
  virtual void open_steps_dialog() = 0;
  virtual void refresh_activity() = 0;                     // refills the activity pane when it is visible
  virtual void sort_selected_columns(bool ascending) = 0;  // the toolbar's quick sort of the selection
  // The clicked cell's column and value (no column when none is recorded), and forgetting the click.
  virtual std::pair<std::optional<QString>, QVariant> clicked_cell() const = 0;
  virtual void forget_clicked_cell() = 0;
  // The histogram's column and its bar filter below (high: above) the chosen bar: operator and edge.
  virtual QString hist_col_name() const = 0;
  virtual std::optional<std::pair<QString, QVariant>> hist_filter(bool high) const = 0;

  // the worker process of the worksheet and its rebuild
  // True when result says the process is gone (the first such result reports it).
  virtual bool note_worker_process_gone(const tavrixcore::OPResult& result) = 0;
  virtual void clear_worker_process_gone() = 0;  // a new process runs the worksheet
  // A command's request found the process gone: the rebuild starts at once, told in one message with note
  // added (with ask, a question whether to carry then out), and the rebuilt tab carries out then once free.
  // False when result is no such loss.
  virtual bool rebuild_after_lost_process(const tavrixcore::OPResult& result, CommandAfterMove then,
                                          const QString& note, bool ask) = 0;
  virtual void mark_quiet_gone_clean_up() = 0;  // the worksheet goes unasked: a gone process is no news
  virtual void keep_steps_before_stopped_batch() = 0;
  // The steps the worker never took, with reset (they replace the recorded ones); taken, they are cleared.
  virtual std::pair<QList<tavrixcore::Step>, bool> take_unsent_node_steps() = 0;
  // The whole list a rebuilt worksheet replays until the replay got through; none when none is pending.
  virtual std::optional<QList<tavrixcore::Step>> pending_replay() const = 0;
  virtual void set_pending_replay(const QList<tavrixcore::Step>& steps) = 0;

  // the tab's units, for a command carried out on a replacing tab
  virtual WSModelCommands& model_commands() const = 0;
  virtual WSDeployCommands& deploy_commands() const = 0;
};
