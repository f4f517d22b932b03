/*
 * Runs the whole step list in one call on the thread and turns an exception into an entry of
 * op_result_list instead of letting it leave _run.
 */
#include "worksheet/step_thread.h"

StepThread::StepThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                       const QList<tavrixcore::Step>& step_list_in, bool reset_steps_in, bool trigger_auto_save_in,
                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      step_list(step_list_in),
      reset_steps(reset_steps_in),
      trigger_auto_save(trigger_auto_save_in) {}

void StepThread::_run() {
  try {
    op_result_list = wsm->run_step_list(step_list, reset_steps);
  } catch (...) {
    // When run_step_list throws, the assignment has not happened, so the optional may still be
    // unset.
    if (!op_result_list) op_result_list = QList<tavrixcore::OPResult>();
    op_result_list->append(tavrixcore::OPResult({.msg = QStringLiteral("Could not run step"), .exc_info = true}));
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_step_thread.cpp"
