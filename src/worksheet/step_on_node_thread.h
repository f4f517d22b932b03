#pragma once

#include <QList>
#include <optional>
#include <utility>

#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// The worksheet's step queue for its Cloud Worker: sends whatever is queued in batches, in append order,
// and ends when it finds the queue empty. Once it has found the queue empty it takes no more steps
// (append_steps() answers false), so a late request goes to a new job instead of being dropped.
class StepOnNodeThread : public TVXThread {
  Q_OBJECT

 public:
  StepOnNodeThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& success_msg = {},
                   const QString& error_msg = {});

  // Appends one request under step_lock (throws LockTimeoutError after 3 s). A reset request replaces
  // what is queued; a later request without reset keeps a pending reset. False when the job no longer
  // takes steps.
  bool append_steps(const QList<tavrixcore::Step>& steps, bool reset, bool needs_node);
  // What is still queued (after an interruption or a failure), handed over to a successor job.
  std::pair<QList<tavrixcore::Step>, bool> take_queued_steps();

  tavrixcore::TimedMutex step_lock{QStringLiteral("StepOnNodeThread.step_lock")};
  tavrixcore::WorksheetManagerPtr wsm;
  QList<tavrixcore::Step> step_list;
  bool reset_steps = false;
  // Whether any request taken by this job held a step that only a worker can run.
  bool has_node_only_step = false;
  int batch_count = 0;
  // Batches the worker never took because it no longer runs the worksheet's process, in order; set when a
  // batch among them replaced the worker's steps.
  QList<tavrixcore::Step> unsent_steps;
  bool unsent_reset = false;
  // The batches the worker took (it answered that it runs them), in order, each with its reset; read once the
  // job has ended.
  QList<std::pair<QList<tavrixcore::Step>, bool>> taken_batches;

 protected:
  bool _run_steps();
  void _run() override;

 private:
  bool _accepting = true;
  // The first failed batch decides the outcome: a later success does not hide it.
  std::optional<tavrixcore::OPResult> _first_failure;
};
