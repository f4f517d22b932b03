/*
 * Schedules the checks of one model build and folds their answers into its state. check_later() or
 * check_now() sets a due time, _tick() emits check_due() once it has passed, and take_answer()
 * frees the watch for the next check. The generation number ties each answer to its build.
 */
#include "worksheet/model_build_watch.h"

#include "foundation/app_def.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/core_def/core_clock.h"
#include "worksheet/create_and_check_model_thread.h"

using tavrixcore::CoreClock;

ModelBuildWatch::ModelBuildWatch(QObject* parent) : QObject(parent) {
  _ticker.setInterval(TICK_MSEC);
  connect(&_ticker, &QTimer::timeout, this, &ModelBuildWatch::_tick);
}

void ModelBuildWatch::begin(std::shared_ptr<tavrixcore::ModelConfig> build_config) {
  stop(true);
  config = std::move(build_config);
  log_byte = 0;
  build_log.clear();
  webs_errors = 0;
  notified_user = false;
  start_time = QDateTime::currentDateTime();
}

bool ModelBuildWatch::take_answer(const CreateAndCheckModelThread& job) {
  if (job.build_generation != generation) return false;
  _in_flight = false;
  config = job.model_config;
  build_log += job.build_log;
  if (job.last_reported_log_byte > 0) log_byte = job.last_reported_log_byte;
  // Two web-socket errors in a row count 1, 2; a success or a failure of another kind then sets
  // the count back to 0.
  if (job.success())
    webs_errors = 0;
  else
    webs_errors = tavrixcore::APIManager::is_webs_error(job.op_result) ? webs_errors + 1 : 0;
  return true;
}

void ModelBuildWatch::check_later() {
  _due_ms = CoreClock::now_ms() + 1000LL * AppDef::CHECK_IF_MODEL_COMPLETED_SEC;
  _ticker.start();
}

void ModelBuildWatch::check_now() {
  _due_ms = CoreClock::now_ms();
  _ticker.start();
}

void ModelBuildWatch::stop(bool abandon) {
  _ticker.stop();
  _due_ms.reset();
  if (!abandon) return;
  // An answer still under way belongs to the build left behind; it no longer holds back the next build's checks.
  ++generation;
  _in_flight = false;
}

void ModelBuildWatch::_tick() {
  if (_in_flight || !_due_ms || CoreClock::now_ms() < *_due_ms) return;
  // The state is settled before the signal, because a directly connected slot may call
  // take_answer() or check_later() before emit returns.
  _ticker.stop();
  _due_ms.reset();
  _in_flight = true;
  emit check_due();
}
