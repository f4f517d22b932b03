// The recorded steps of a worksheet: a run of steps from its start, their list as the worker or the user changes
// it, the columns of each one's result and the file it read, and the trust of code that came from outside.
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/wsm/step_batch.h"
#include "tavrixcore/wsm/version_cache.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace tavrixcore {

using engine::Engine;
using engine::TableHandlePtr;

// Works in three phases: copy the state and choose a start under the state lock, run the steps
// without it, then let install_run() take it again to publish. The caller holds the run lock
// throughout, so the list and tables are not changed by another run in between.
QList<OPResult> WorksheetManager::run_steps_locked(const QList<Step>& step_list, bool reset_steps) {
  // Ties Python code started in this scope to the token of this worksheet, through which a running
  // step can be cancelled.
  const PythonCancelScope python_cancel(code_cancel_);
  QList<OPResult> results;
  // Even an empty step list yields one result, so that the caller sees the error.
  auto fail_all = [&](const OPResult& r) {
    QList<OPResult> out;
    for (qsizetype i = 0; i < std::max<qsizetype>(1, step_list.size()); ++i) out << r;
    return out;
  };
  QList<Step> steps = step_list;
  // A leading load step is replayed on its own and removed, so the rest start from the fresh load
  // table. If it fails, each remaining step still gets a failed result, which keeps one result per
  // step.
  if (reset_steps && !steps.isEmpty() && StepType_is_load_step(steps.first().step_type)) {
    results << replay_load_locked(steps.takeFirst());
    if (!results.first().success) {
      for (const auto& s : steps)
        results << OPResult::fail(QStringLiteral("Could not run step: %1").arg(s.get_friendly_name()),
                                  QStringLiteral("The data could not be loaded"));
      return results;
    }
  }

  StepStart start;
  std::optional<ResortPlan> resort;
  QList<Step> recorded;
  QList<engine::lang::StepColumns> recorded_columns;
  QList<engine::StepRead> recorded_reads;
  std::shared_ptr<Worksheet> w;
  {
    TimedLock lock(state_mutex_);
    if (closed_) return fail_all(closed_result());
    if (!ws_ || !load_table_)
      return fail_all(
          OPResult::fail(QStringLiteral("The worksheet has no data yet"), {}, OPResultErrorCode::INVALID_INPUT));
    w = ws_;
    const QList<Step> current = ws_->step_list();
    const QList<engine::lang::StepColumns> current_columns = ws_->step_columns();
    const QList<engine::StepRead> current_reads = ws_->step_reads();
    // With load, A, B recorded, a replay of A, C begins its record with load alone, whereas a new
    // step C is added after load, A, B. Columns and reads are cut the same way to stay parallel to
    // the steps.
    recorded = reset_steps ? current.mid(0, 1) : current;
    recorded_columns = reset_steps ? current_columns.mid(0, 1) : current_columns;
    recorded_reads = reset_steps ? current_reads.mid(0, 1) : current_reads;
    // Has to run under the lock, as it looks through the kept versions and both tables. The reused
    // columns and reads after it depend on how many leading steps this start skips.
    start = find_step_start(*versions_, current, steps, load_table_, current_table_, reset_steps);
    start.reused_columns = reused_columns(current, current_columns, steps, start, reset_steps);
    start.reused_reads = reused_reads(current, current_reads, steps, start, reset_steps);
    // A new sort in place of the current ones reorders the current rows when no step between reads their order.
    if (reset_steps && start.reused < steps.size() - 1)
      resort = find_resort(current, current_columns, current_reads, steps, load_table_, current_table_);
  }
  // A resort is sought only when at least two steps are left to run: of four steps, reusing two
  // allows it, reusing three does not.
  if (resort) {
    try {
      resort->start.table =
          resort_input(Engine::instance().thread_connection(), resort->start.table, next_table_name());
      // Replaced only once the reordered input exists, so an exception above leaves the start
      // found earlier in force.
      start = std::move(resort->start);
    } catch (...) {
      // The steps run again instead.
      log_manager_glbl().get_logger().warning(QStringLiteral("The new sort runs the steps again: ") +
                                              OPResult::from_exception({}).details);
    }
  }
  // Stored after the resort decision, so it reports the start that is really used.
  last_reused_steps_ = start.reused;
  // Read once, so that a change of the setting during the run cannot treat two of its steps
  // differently.
  const QString code_setting = core_conf_glbl().security__code_from_files.get();
  StepBatch batch(Engine::instance().thread_connection(), start, steps,
                  StepBatch::Env{[this] { return next_table_name(); }, closed_, closed_result(),
                                 [code_setting](const Step& s) { return refusal_of(s, code_setting); },
                                 [this](const QList<std::pair<QString, bool>>& lines) { add_sys_logs(lines); }});
  batch.run();
  // Extends the three recorded lists together and appends the step results after that of a
  // replayed load, if there was one.
  results << batch.record(reset_steps, recorded, &recorded_columns, &recorded_reads);
  // A replay that ran nothing keeps the keys its start found.
  std::optional<QList<QByteArray>> keys;
  // For three steps this needs three reused, three keys and four recorded entries, the load
  // included. Otherwise install_run() works out the keys itself.
  if (reset_steps && start.reused == steps.size() && start.keys.size() == steps.size() &&
      recorded.size() == steps.size() + 1)
    keys = start.keys;
  install_run(w, batch.table(), recorded, recorded_columns, recorded_reads, keys);
  return results;
}

// The run's table and steps become the worksheet's (unless it was closed or reloaded meanwhile), kept as a
// version unless a recorded step failed.
void WorksheetManager::install_run(const std::shared_ptr<Worksheet>& w, const TableHandlePtr& table,
                                   const QList<Step>& recorded, const QList<engine::lang::StepColumns>& columns,
                                   const QList<engine::StepRead>& reads, const std::optional<QList<QByteArray>>& keys) {
  // The frame and the memory check come before the lock, to keep the time it is held short.
  auto df = DataFrame::from_table(table);
  const bool memory_short = VersionCache::memory_short();
  TimedLock lock(state_mutex_);
  // A reload puts another Worksheet in ws_, so the pointer comparison discards a run that belongs
  // to the old one.
  if (closed_ || ws_ != w) return;
  const auto kept_keys = keys ? keys : kept_version_keys(*versions_, recorded);
  // Versions are stored without the load step: for load, A, B this is 1 and mid(1) passes A, B. A
  // list without a load step is passed whole.
  const qsizetype loads = !recorded.isEmpty() && StepType_is_load_step(recorded.first().step_type) ? 1 : 0;
  current_table_ = table;
  // Cached values describe the table just replaced.
  unique_values_cache_.clear();
  unique_count_cache_.clear();
  w->set_df(df);
  w->set_row_count(df->row_count());
  w->set_step_list(recorded, columns, reads);
  if (kept_keys) versions_->put(*kept_keys, table, load_table_, recorded.mid(loads));
  // Comes after the put, so that it also covers a checkpoint the put may have left.
  if (memory_short) versions_->drop_checkpoints();
}

// The entries share one time and are added in a single call, which keeps lines of one moment
// together and in order. After a close there is no worksheet and the lines are dropped.
void WorksheetManager::add_sys_logs(const QList<std::pair<QString, bool>>& lines) {
  std::shared_ptr<Worksheet> w = ws();
  if (!w) return;
  QList<ActivityLog> entries;
  entries.reserve(lines.size());
  const QDateTime now = QDateTime::currentDateTime();
  for (const auto& [text, failure] : lines) {
    ActivityLog& entry = entries.emplace_back();
    entry.activity_text = text;
    entry.activity_state = failure ? ActivityState::ERROR : ActivityState::SUCCESS;
    entry.log_time = now;
    entry.is_sys_log = true;
  }
  w->add_activity_logs(entries);
}

void WorksheetManager::update_steps(const QList<Step>& new_step_list) { update_steps(new_step_list, {}); }

void WorksheetManager::update_steps(const QList<Step>& new_step_list, const QList<engine::lang::StepColumns>& columns,
                                    const QList<engine::StepRead>& reads) {
  auto w = ws();
  if (w) w->set_step_list(new_step_list, columns, reads);
}

// Columns and reads are parsed in separate tries, so a malformed part of one does not cost the
// other. The steps are installed in either case.
void WorksheetManager::update_steps_with_columns(const QList<Step>& new_step_list,
                                                 const QList<QJsonObject>& step_columns) {
  QList<engine::lang::StepColumns> columns;
  QList<engine::StepRead> reads;
  try {
    columns = engine::step_columns_from_json(step_columns);
  } catch (const InvalidInputError&) {
  }
  try {
    reads = engine::step_reads_from_json(step_columns);
  } catch (const InvalidInputError&) {
  }
  // Entries are matched to steps by position, so a list of another length is useless: two entries
  // for three steps leave all of them unknown.
  if (columns.size() != new_step_list.size()) columns.clear();
  if (reads.size() != new_step_list.size()) reads.clear();
  update_steps(new_step_list, columns, reads);
}

std::optional<QList<QJsonObject>> WorksheetManager::step_columns_json() const {
  auto w = ws();
  if (!w) return std::nullopt;
  const QList<engine::lang::StepColumns> columns = w->step_columns();
  if (columns.isEmpty()) return std::nullopt;
  // One step with unknown columns withholds the whole list, so a receiver never gets a partial
  // one.
  for (const auto& c : columns)
    if (!c) return std::nullopt;
  return engine::step_columns_to_json(columns, w->step_reads());
}

QList<Step> WorksheetManager::untrusted_code_steps() const {
  QList<Step> out;
  auto w = ws();
  if (!w) return out;
  for (const auto& s : w->step_list())
    if (s.carries_code() && !s.trusted) out << s;
  return out;
}

// Only the marks change here: no step is run again, so steps refused earlier keep their failure
// until the next replay.
void WorksheetManager::trust_code_steps() {
  auto w = ws();
  if (!w) return;
  if (core_conf_glbl().security__code_from_files.get() == QLatin1String("never")) return;
  QList<Step> steps = w->step_list();
  trust_code_steps(steps);
  // Columns and reads are handed back with the steps, because a list set without them would make
  // them unknown.
  w->set_step_list(steps, w->step_columns(), w->step_reads());
}

// Marks each step, with or without code, and works on the caller's list in place.
void WorksheetManager::trust_code_steps(QList<Step>& steps) {
  for (auto& s : steps) s.trusted = true;
}

}  // namespace tavrixcore
