/*
 * Callers queue steps through append_steps while _run keeps taking the whole queue as one batch
 * and sending it to the worker. The sending happens outside step_lock, so an append does not wait
 * for the worker's answer. The loop ends on an empty queue, an interruption request or an
 * exception, and what is still queued then stays for take_queued_steps.
 */
#include "worksheet/step_on_node_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::Step;
using tavrixcore::TimedLock;

StepOnNodeThread::StepOnNodeThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& success_msg,
                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

bool StepOnNodeThread::append_steps(const QList<Step>& steps, bool reset, bool needs_node) {
  TimedLock lock(step_lock);
  if (!_accepting) return false;
  if (reset) {
    step_list.clear();
    reset_steps = true;
  }
  step_list.append(steps);
  has_node_only_step = has_node_only_step || needs_node;
  return true;
}

std::pair<QList<Step>, bool> StepOnNodeThread::take_queued_steps() {
  TimedLock lock(step_lock);
  _accepting = false;
  std::pair<QList<Step>, bool> out{step_list, reset_steps};
  step_list.clear();
  reset_steps = false;
  return out;
}

bool StepOnNodeThread::_run_steps() {
  QList<Step> batch;
  bool reset = false;
  {
    TimedLock lock(step_lock);
    // A pending reset counts as work even without steps: an empty list appended with reset sends
    // an empty batch.
    if (step_list.isEmpty() && !reset_steps) {
      // Done under the same lock as the emptiness check, so no request can slip in between and
      // stay unsent.
      _accepting = false;
      return false;
    }
    reset = reset_steps;
    reset_steps = false;
    batch = step_list;
    step_list.clear();
  }
  try {
    const tavrixcore::OPResult r =
        wsm->api_manager().explain_failure(wsm->run_step_list_on_node(batch, reset), wsm->webs_client());
    ++batch_count;
    if (r.success) taken_batches.append({batch, reset});
    if (!r.success && tavrixcore::APIManager::is_worker_process_gone(r)) {
      // This batch would have replaced everything before it, so the earlier unsent steps no longer
      // matter.
      if (reset) unsent_steps.clear();
      unsent_steps.append(batch);
      unsent_reset = unsent_reset || reset;
    }
    if (!r.success && !_first_failure) _first_failure = r;
    op_result = _first_failure ? *_first_failure : r;
  } catch (...) {
    // Whether the worker ran the batch is unknown: keep it at the head of the queue, in order, for a retry.
    TimedLock lock(step_lock);
    batch.append(step_list);
    step_list = batch;
    reset_steps = reset_steps || reset;
    throw;
  }
  return true;
}

void StepOnNodeThread::_run() {
  while (!interruption_requested()) {
    if (!_run_steps()) break;
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_step_on_node_thread.cpp"
