/*
 * Gives feature units a host whose getters hand back public fields and whose commands append to
 * lists, bump counters or set flags, so a test sets the fields, calls a unit and then reads what
 * was left behind. Some answers share state: ready decides tab_ready, jobs_idle, ws_ready_check
 * and run_step, and a result that shows the worker process gone sets process_gone and can store a
 * follow-up command. Nothing here runs that command or a job's callback; a test takes them from
 * the fields and calls them itself.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "foundation/msg_box.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_feature_host.h"

namespace tavrix_test {

// A worksheet tab stand-in for the tab's feature units: it answers from its fields and records what the units
// start on it. Jobs are kept, never started, and deleted with the host (job_ends holds each start_job callback,
// for a test to hand a job's result back); steps are run on the manager at once when run_steps is set.
class FakeWSFeatureHost final : public WSFeatureHost {
 public:
  // A job may be deleted elsewhere while the host lives; its QPointer then reads null and the
  // delete does nothing. The plain pointers in jobs and ws_jobs would dangle in that case, so the
  // clean-up does not go by them.
  ~FakeWSFeatureHost() override {
    for (const QPointer<TVXThread>& job : _owned) delete job.data();
  }
  int id = 1;
  QString name = QStringLiteral("Sheet");
  bool closed = false;
  // Separate from manager: setting it leaves wsm() handing out the same worksheet manager, so a
  // test that needs a null one must reset manager too.
  bool gone = false;
  tavrixcore::WorksheetManagerPtr manager = tavrixcore::WorksheetManager::create();
  std::shared_ptr<tavrixcore::CloudNode> worker;
  tavrixcore::EngConfPtr engine;
  tavrixcore::ConnConfPtr source;
  tavrixcore::SamplingSettings sampling;
  bool worksheet_file = false;
  // A real widget, so a QApplication must exist before the host is built. dialog_parent() and
  // page() both return this one.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::unique_ptr<MsgBox> boxes = std::make_unique<MsgBox>(nullptr);
  SignalRegistry* hub = nullptr;
  bool ready = true;  // the tab and its worksheet: false refuses as busy
  bool heart_beat = true;
  std::optional<int> progress;
  bool progress_shown = false;
  QMap<QString, bool> enabled_actions;
  // Not owned and null at first. model_commands() and deploy_commands() dereference these two
  // pointers, so a test points them at live objects before a unit asks.
  WSModelCommands* models = nullptr;
  WSDeployCommands* deploys = nullptr;

  // what the units did
  bool run_steps = false;
  QList<tavrixcore::Step> steps;
  QList<QList<tavrixcore::Step>> replays;
  QStringList sample_fetches;
  QList<FutureAction> future_actions;
  QList<TVXThread*> jobs, ws_jobs;
  QList<std::function<void(TVXThread*)>> job_ends;  // one for each of jobs
  bool accept_move = false;
  QList<CommandAfterMove> offered_moves;
  QList<QStringList> time_samples;
  int steps_dialogs = 0;
  int activity_refreshes = 0;
  QList<bool> sorts;
  int busy_refusals = 0;

  // the grid and the histogram
  std::optional<QString> clicked_column;
  QVariant clicked_value;
  QString hist_column;
  std::optional<std::pair<QString, QVariant>> hist_low, hist_high;

  // the worker process
  bool process_gone = false;
  bool quiet_clean_up = false;
  CommandAfterMove after_rebuild;  // what the last command that found the process gone handed to the rebuild
  QString rebuild_note;
  bool rebuild_asks = false;
  int stopped_batches_kept = 0;
  QList<tavrixcore::Step> unsent;
  bool unsent_reset = false;
  // No value differs from an empty list: set_pending_replay({}) leaves a value that holds no
  // steps.
  std::optional<QList<tavrixcore::Step>> pending;

  int ws_tab_id() const override { return id; }
  QString ws_tab_name() const override { return name; }
  bool is_closed() const override { return closed; }
  bool worksheet_gone() const override { return gone; }
  tavrixcore::WorksheetManagerPtr wsm() const override { return manager; }
  std::shared_ptr<tavrixcore::CloudNode> node() const override { return worker; }
  tavrixcore::EngConfPtr node_eng_conf() const override { return engine; }
  tavrixcore::ConnConfPtr conn_conf() const override { return source; }
  tavrixcore::SamplingSettings sampling_settings() const override { return sampling; }
  bool is_worksheet_file() const override { return worksheet_file; }
  QWidget* dialog_parent() const override { return window.get(); }
  QWidget* page() const override { return window.get(); }
  MsgBox* alerts() const override { return boxes.get(); }
  SignalRegistry* signal_hub() const override { return hub; }
  bool tab_ready() const override { return ready; }
  void set_ws_ready(bool value) override { ready = value; }
  bool jobs_idle() const override { return ready; }
  // The one query that counts a refusal; tab_ready(), jobs_idle() and run_step() look at the same
  // flag without touching busy_refusals.
  bool ws_ready_check() override {
    if (!ready) ++busy_refusals;
    return ready;
  }
  void update_progress_bar(int percent, const QString&) override { progress = percent; }
  std::optional<int> progress_value() const override { return progress; }
  void show_progress_bar(bool visible) override { progress_shown = visible; }
  void set_action_enabled(const QString& action_name, bool is_enabled) override {
    enabled_actions[action_name] = is_enabled;
  }
  // Both lists grow together, so job_ends[i] belongs to jobs[i]. A job from start_ws_job() gets no
  // entry there, as its callback is dropped.
  void start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished, bool) override {
    jobs << job;
    job_ends << std::move(on_finished);
    _owned << job;
  }
  void start_ws_job(TVXThread* job, std::function<void(TVXThread*)>) override {
    ws_jobs << job;
    _owned << job;
  }
  void starting_long_running_node_task() override { heart_beat = false; }
  void long_running_node_task_finished() override { heart_beat = true; }
  bool heart_beat_on() const override { return heart_beat; }
  // A refused step is neither recorded nor run. An accepted one is recorded before the manager
  // runs it, and the answer is true whatever the run gave.
  bool run_step(const tavrixcore::Step& step) override {
    if (!ready) return false;
    steps << step;
    if (run_steps) manager->run_step_list({step}, false);
    return true;
  }
  // Accepts whatever ready says and leaves the manager alone even when run_steps is set.
  bool replay_step_list(const QList<tavrixcore::Step>& step_list) override {
    replays << step_list;
    return true;
  }
  void fetch_worker_sample(const QString& success_msg) override { sample_fetches << success_msg; }
  void add_future_action(const FutureAction& action) override { future_actions << action; }
  qsizetype future_action_count() const override { return future_actions.size(); }
  // Keeps the first index actions: with 5 queued, index 2 removes 3 and leaves 2, while index 5
  // removes none. The index must lie between 0 and the count.
  void drop_future_actions_from(qsizetype index) override {
    future_actions.remove(index, future_actions.size() - index);
  }
  bool offer_move_to_worker(CommandAfterMove then) override {
    offered_moves << then;
    return accept_move;
  }
  void open_time_sample(const QStringList& columns) override { time_samples << columns; }
  void open_steps_dialog() override { ++steps_dialogs; }
  void refresh_activity() override { ++activity_refreshes; }
  void sort_selected_columns(bool ascending) override { sorts << ascending; }
  std::pair<std::optional<QString>, QVariant> clicked_cell() const override { return {clicked_column, clicked_value}; }
  void forget_clicked_cell() override {
    clicked_column.reset();
    clicked_value = {};
  }
  QString hist_col_name() const override { return hist_column; }
  std::optional<std::pair<QString, QVariant>> hist_filter(bool high) const override {
    return high ? hist_high : hist_low;
  }
  // Only a failed result that APIManager recognises raises the flag. Any other result returns
  // false and leaves it as it was, so a later success does not lower it.
  bool note_worker_process_gone(const tavrixcore::OPResult& result) override {
    if (result.success || !tavrixcore::APIManager::is_worker_process_gone(result)) return false;
    process_gone = true;
    return true;
  }
  void clear_worker_process_gone() override { process_gone = false; }
  bool rebuild_after_lost_process(const tavrixcore::OPResult& result, CommandAfterMove then, const QString& note,
                                  bool ask) override {
    // Past this check the process is gone and noted as such. After another kind of failure the
    // fields below still hold what the previous rebuild left.
    if (!note_worker_process_gone(result)) return false;
    after_rebuild = std::move(then);
    rebuild_note = note;
    rebuild_asks = ask;
    return true;
  }
  void mark_quiet_gone_clean_up() override { quiet_clean_up = true; }
  void keep_steps_before_stopped_batch() override { ++stopped_batches_kept; }
  std::pair<QList<tavrixcore::Step>, bool> take_unsent_node_steps() override {
    // std::exchange hands the list over and empties it, and the reset flag is copied before it is
    // lowered, so a second call gives an empty list and false.
    std::pair<QList<tavrixcore::Step>, bool> out{std::exchange(unsent, {}), unsent_reset};
    unsent_reset = false;
    return out;
  }
  std::optional<QList<tavrixcore::Step>> pending_replay() const override { return pending; }
  void set_pending_replay(const QList<tavrixcore::Step>& steps_to_replay) override { pending = steps_to_replay; }
  WSModelCommands& model_commands() const override { return *models; }
  WSDeployCommands& deploy_commands() const override { return *deploys; }

 private:
  // Jobs have no Qt owner without a main window: the host deletes those still alive.
  QList<QPointer<TVXThread>> _owned;
};

}  // namespace tavrix_test
