// The worksheet core's work with its Cloud Worker: the queue of worker steps, the worker's state polls and sample
// fetches, a stopped worker run, and the bookkeeping of a lost worker process for the rebuild.
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/steps/step_type.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

}  // namespace

void WSTabCore::_on_stopped_process_ended(CleanUpThread* job) {
  if (!job->success())
    log().error(
        QStringLiteral("Could not end the worker process of %1: %2").arg(_tab_name, job->op_result.msgs_text()));
  if (!_deleted) emit worker_steps_stopped();
  _job_ended();
}

void WSTabCore::keep_steps_before_stopped_batch() {
  // The last batch the worker took is the one it was running; a batch it never took was not run either.
  if (!_node_run_taken.isEmpty()) _node_run_taken.removeLast();
  _unsent_node_steps.clear();
  _unsent_node_reset = false;
  for (const auto& [steps, reset] : std::as_const(_node_run_taken)) {
    if (reset) _unsent_node_steps.clear();
    _unsent_node_steps.append(steps);
    _unsent_node_reset = _unsent_node_reset || reset;
  }
  _node_run_taken.clear();
  _node_stop_requested = false;
}

void WSTabCore::_queue_for_node(const QList<Step>& step_list, bool reset_steps, bool needs_node,
                                const QString& success_msg) {
  log().debug(QStringLiteral("Has node, syncing step. Has node only step:") +
              (needs_node ? QStringLiteral("True") : QStringLiteral("False")));
  if (current_step_node_thread && !current_step_node_thread->append_steps(step_list, reset_steps, needs_node))
    current_step_node_thread = nullptr;  // it has stopped taking steps; its hand-back still arrives
  if (!current_step_node_thread) {
    auto* job =
        new StepOnNodeThread(_jobs_parent, _wsm, success_msg, QStringLiteral("Could not run steps on Cloud Worker."));
    current_step_node_thread = job;
    if (!_node_carry_over.isEmpty() || _node_carry_over_reset)
      job->append_steps(_node_carry_over, _node_carry_over_reset, false);
    _node_carry_over.clear();
    _node_carry_over_reset = false;
    job->append_steps(step_list, reset_steps, needs_node);
  }
  if (current_step_node_thread->isRunning() || _local_job_running) return;
  _start_node_queue();
}

void WSTabCore::_start_node_queue() {
  StepOnNodeThread* job = current_step_node_thread;
  if (!job || job->isRunning() || job->isFinished()) return;
  _job_started();
  if (!_node_run_active) {
    _node_run_active = true;
    ++_node_run_serial;
    _node_run_taken.clear();
  }
  thread_manager->start_thread(
      job,
      [self = QPointer<WSTabCore>(this)](TVXThread* t) {
        if (!self) return;
        self->_run_step_node_finished(static_cast<StepOnNodeThread*>(t));
      },
      false);
  // Steps the worker takes a while over show the busy label (with its Stop) until the worker is done with them.
  auto* busy = new BusyNotificationThread(_jobs_parent, WORKER_STEPS_BUSY_MSG);
  thread_manager->start_thread(busy, [self = QPointer<WSTabCore>(this), serial = _node_run_serial](TVXThread* t) {
    if (self && self->_node_run_active && self->_node_run_serial == serial)
      self->_busy_notification_check(static_cast<BusyNotificationThread*>(t));
  });
}

void WSTabCore::_run_step_node_finished(StepOnNodeThread* job) {
  _node_run_taken.append(job->taken_batches);
  if (_node_stop_requested) {
    // A stopped run ends here: what it did not send is dropped with it, and its outcome is the stop's.
    (void)job->take_queued_steps();
    if (current_step_node_thread == job) current_step_node_thread = nullptr;
    _node_carry_over.clear();
    _node_carry_over_reset = false;
    _future_action_list.clear();
    _future_actions_waiting = false;
    _node_run_active = false;
    _job_ended();
    return;
  }
  // Whatever the job did not send goes first into the next queue job.
  auto [left, reset] = job->take_queued_steps();
  if (!left.isEmpty() || reset) {
    left.append(_node_carry_over);
    _node_carry_over = left;
    _node_carry_over_reset = _node_carry_over_reset || reset;
  }
  if (current_step_node_thread == job) current_step_node_thread = nullptr;
  const bool process_gone = !job->success() && APIManager::is_worker_process_gone(job->op_result);
  // A replay the worker refused for another cause keeps its whole list (to retry, or to change in the steps
  // dialog); one it took ends once the worksheet's own list holds its steps.
  const bool refused_replay = !process_gone && !job->success() && _pending_replay_steps.has_value();
  if (refused_replay) _replay_refused = true;
  _settle_pending_replay();
  if (process_gone) {
    // The worker never took these: the rebuilt worksheet applies them after its recorded steps.
    if (job->unsent_reset) _unsent_node_steps.clear();
    _unsent_node_steps.append(job->unsent_steps);
    _unsent_node_reset = _unsent_node_reset || job->unsent_reset;
    if (_node_carry_over_reset) _unsent_node_steps.clear();
    _unsent_node_steps.append(_node_carry_over);
    _unsent_node_reset = _unsent_node_reset || _node_carry_over_reset;
    _node_carry_over.clear();
    _node_carry_over_reset = false;
  }
  // On a worksheet of a worker this run is the step run: a failure drops the actions waiting on it, otherwise one
  // is served once the tab is free again, after the sample the worker sends back.
  if (_wsm->node()) {
    if (!job->success()) _future_action_list.clear();
    _future_actions_waiting = !_future_action_list.isEmpty();
  }
  if (!_deleted && refused_replay) {
    emit replay_refused(job->op_result);
  } else if (!_deleted && !note_worker_process_gone(job->op_result)) {
    emit node_steps_finished(job);
    // Steps that ran only on the worker: wait until it is free, then bring its sample back.
    if (job->success() && job->has_node_only_step) {
      log().debug(QStringLiteral("Has node only step, checking ws state to sync df"));
      _node_state_job =
          _start_get_ws_state_thread(true, true, {}, QStringLiteral("Could not get worksheet state from Cloud Worker"));
    }
  }
  // The run goes on while a queue job follows or the wait for the worker runs.
  _node_run_active = _node_state_job || (current_step_node_thread && !current_step_node_thread->isFinished());
  _job_ended();
}

GetWSStateThread* WSTabCore::_start_get_ws_state_thread(bool prev_req_had_node_only_step, bool refresh_df_when_ready,
                                                        const QString& success_msg, const QString& error_msg) {
  auto* job = new GetWSStateThread(_jobs_parent, _wsm, true, prev_req_had_node_only_step, refresh_df_when_ready,
                                   success_msg, error_msg);
  _job_started();
  thread_manager->start_thread(job, [self = QPointer<WSTabCore>(this)](TVXThread* t) {
    if (!self) return;
    self->_get_ws_state_finished(static_cast<GetWSStateThread*>(t));
  });
  return job;
}

void WSTabCore::_get_ws_state_finished(GetWSStateThread* job) {
  // The state after a run brings the worker's step list: the batches it took are the worksheet's own now.
  if (job == _node_state_job && job->success()) _node_run_taken.clear();
  if (job == _node_state_job) {
    _node_state_job = nullptr;
    _node_run_active = current_step_node_thread && !current_step_node_thread->isFinished();
    // The wait of a stopped run says nothing: the worker's process is being ended.
    if (_node_stop_requested) {
      _job_ended();
      return;
    }
  }
  QString intro = QStringLiteral("Cloud Worker had the below issues.");
  if (job->success()) {
    log().debug(QStringLiteral("Cloud Worker ws is ready"));
    if (job->refresh_df_when_ready) {
      log().debug(QStringLiteral("Refreshing df as requested"));
      const bool prev = job->prev_req_had_node_only_step.value_or(false);
      start_get_df_thread(prev, prev ? QStringLiteral("Completed running task on Cloud Worker") : QString());
    } else if (!job->async_op_issue_list.isEmpty()) {
      intro = QStringLiteral("Cloud Worker had the below issues during data export operation:");
    }
  }
  // The worker took the replay but a step of it failed there: the list stays whole, to retry or change.
  std::optional<OPResult> refused;
  if (job->success() && _pending_replay_steps && !job->async_op_issue_list.isEmpty())
    for (const OPResult& issue : std::as_const(job->async_op_issue_list))
      if (!issue.success && !refused) refused = issue;
  if (refused) _replay_refused = true;
  if (job->success()) _settle_pending_replay();
  if (!_deleted && refused)
    emit replay_refused(*refused);
  else if (!_deleted && !note_worker_process_gone(job->op_result))
    emit ws_state_finished(job, intro);
  _job_ended();
}

void WSTabCore::start_get_df_thread(bool prev_req_had_node_only_step, const QString& success_msg) {
  std::optional<qint64> sample_size_app;
  std::optional<QString> sampling_method;
  if (auto ws = _wsm->ws()) {
    const SamplingSettings s = ws->sampling_settings_copy();
    sample_size_app = s.sample_size_app;
    sampling_method = s.sampling_technique;
  }
  auto* job = new GetDFThread(_jobs_parent, _wsm, prev_req_had_node_only_step, sample_size_app, sampling_method,
                              success_msg, QStringLiteral("Could not load data frame from Cloud Worker"));
  _job_started();
  thread_manager->start_thread(job, [self = QPointer<WSTabCore>(this)](TVXThread* t) {
    if (!self) return;
    self->_get_df_finished(static_cast<GetDFThread*>(t));
  });
}

void WSTabCore::_get_df_finished(GetDFThread* job) {
  if (job->success()) _settle_pending_replay();
  if (!_deleted && !note_worker_process_gone(job->op_result)) {
    // The column records start afresh before the grid shows the new sample, so the grid's refresh selects the
    // columns of the step's start again (a reset afterwards would drop the selection the grid still shows).
    if (job->success() && job->prev_req_had_node_only_step.value_or(false)) _wsm->reset_col_view_stat_list();
    emit df_fetched(job);
    if (job->success()) {
      _wsm->add_sys_log_success(QStringLiteral("Finished running step on Cloud Worker"));
      ws_changed(_state_fingerprint() != _recorded_state);
    }
  }
  _job_ended();
}

void WSTabCore::_settle_pending_replay() {
  // A refused replay stays pending, however many steps the worker recorded, until a new replay gets through.
  if (!_pending_replay_steps || _replay_refused) return;
  auto ws = _wsm->ws();
  if (ws && ws->steps_without_load_step().size() >= _pending_replay_steps->size()) _pending_replay_steps.reset();
}

bool WSTabCore::note_worker_process_gone(const OPResult& result) {
  if (result.success || !APIManager::is_worker_process_gone(result)) return false;
  if (!_worker_process_gone) {
    _worker_process_gone = true;
    // Batches the lost process took but whose outcome never reached the worksheet's list go to the rebuild,
    // ahead of those it never took.
    if (!_node_run_taken.isEmpty()) {
      QList<Step> steps;
      bool reset = false;
      for (const auto& [batch, batch_reset] : std::as_const(_node_run_taken)) {
        if (batch_reset) steps.clear();
        steps.append(batch);
        reset = reset || batch_reset;
      }
      if (_unsent_node_reset) {
        steps = _unsent_node_steps;
        reset = true;
      } else {
        steps.append(_unsent_node_steps);
      }
      _unsent_node_steps = steps;
      _unsent_node_reset = reset;
      _node_run_taken.clear();
    }
    log().warning(QStringLiteral("The worker process of worksheet %1 is gone: ").arg(_tab_name) + result.details);
    emit worker_process_gone();
  }
  return true;
}

std::pair<QList<Step>, bool> WSTabCore::take_unsent_node_steps() {
  std::pair<QList<Step>, bool> out{std::exchange(_unsent_node_steps, {}), _unsent_node_reset};
  _unsent_node_reset = false;
  return out;
}
