#include "tavrixcore/wsm/step_batch.h"

#include <QThread>
#include <algorithm>
#include <utility>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/util/sql_util.h"
#include "tavrixcore/wsm/version_cache.h"

namespace tavrixcore {

using engine::TableHandlePtr;

namespace {

QString step_error_text() {
  try {
    throw;
  } catch (const PythonError& e) {
    return PythonBridge::error_report(e);
  } catch (const Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// What a user reads first of a failed step, inside its catch block: an expression error's cause with its caret
// line, else the first line of the details.
QString step_error_cause(const QString& details) {
  try {
    throw;
  } catch (const ExpressionError& e) {
    return e.plain_cause();
  } catch (...) {
  }
  for (const QString& line : details.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) return t;
  }
  return {};
}

bool interrupted() { return QThread::currentThread()->isInterruptionRequested(); }

engine::lang::ColumnMetaList columns_of(const TableHandlePtr& t) {
  return engine::lang::StepQueries::table_of(*t).columns;
}

QList<Step> without_load(QList<Step> steps) {
  if (!steps.isEmpty() && StepType_is_load_step(steps.first().step_type)) steps.removeFirst();
  return steps;
}

}  // namespace

StepStart find_step_start(const VersionCache& versions, const QList<Step>& current_steps, const QList<Step>& steps,
                          const TableHandlePtr& load_table, const TableHandlePtr& current_table, bool reset) {
  const QList<QByteArray> step_keys = versions.keys_of_kept(steps);
  const auto with_keys = [&](StepStart start, const QList<QByteArray>& current_keys) {
    start.keys = step_keys;
    start.current_keys = current_keys;
    return start;
  };
  if (reset) {
    const QList<QByteArray> current_keys = versions.keys_of_table(current_table).value_or(QList<QByteArray>());
    if (const auto v = versions.find(step_keys)) return with_keys({v->table, v->keys.size()}, current_keys);
    return with_keys({load_table, 0}, current_keys);
  }
  qsizetype same = 0;
  while (same < steps.size() && VersionCache::same_rows_each_run(steps[same])) ++same;
  const QList<Step> base = without_load(current_steps);
  const QList<QByteArray> base_keys = same > 0 ? versions.keys_of_kept(base) : QList<QByteArray>();
  const auto at = base.isEmpty() ? std::nullopt : versions.find(base_keys, base.size());
  const bool on_current = base.isEmpty() ? current_table == load_table : at && at->table == current_table;
  if (same > 0 && on_current)
    if (const auto v = versions.find(base_keys + step_keys.mid(0, same), base.size() + 1))
      return with_keys({v->table, v->keys.size() - base.size()}, base_keys);
  return with_keys({current_table, 0}, base_keys);
}

namespace {

// Whether a step keeps its rows' labels and their order and gives the same values whatever the rows' order.
bool keeps_rows_apart(const Step& step) {
  if (step.run_on_node || step.failed() || engine::StepCompiler::runs_alone(step)) return false;
  switch (step.step_type) {
    case StepType::DELETE_COLUMNS:
    case StepType::RENAME_COLUMN:
    case StepType::RENAME_COLUMNS:
    case StepType::CHANGE_COLUMN_TYPE:
    case StepType::UPDATE_VALUES:
      return true;
    case StepType::RUN_FILTER:
    case StepType::RUN_FORMULA: {
      // A function over the whole column may read its order, or sum floats in it (a mean, a z-score).
      const StepParam p =
          step.step_type == StepType::RUN_FILTER ? StepParam::FILTER_EXPRESSION : StepParam::FORMULA_EXPRESSION;
      return !LangText::reads_whole_column(step.step_params.value_or(p, QString()).toString());
    }
    case StepType::HANDLE_MISSING: {
      // Deleted rows and a fill by a value, the minimum or the maximum read no order; an average sums floats.
      const QString t = step.step_params.value_or(StepParam::HANDLE_MISSING_TECHNIQUE, QString()).toString();
      return t == QLatin1String("delete") || t == QLatin1String("minimum") || t == QLatin1String("maximum") ||
             t == QLatin1String("custom");
    }
    default:
      return false;
  }
}

}  // namespace

std::optional<ResortPlan> find_resort(const QList<Step>& current_steps,
                                      const QList<engine::lang::StepColumns>& current_columns,
                                      const QList<engine::StepRead>& current_reads, const QList<Step>& steps,
                                      const TableHandlePtr& load_table, const TableHandlePtr& current_table) {
  if (steps.isEmpty() || !load_table || !current_table || current_table == load_table) return std::nullopt;
  const Step& sort = steps.last();
  if (sort.step_type != StepType::SORT || sort.run_on_node || !load_table->label_offset()) return std::nullopt;
  const QList<Step> current = without_load(current_steps);
  const qsizetype offset = current_steps.size() - current.size();
  // The steps before the new sort are the current ones without their sorts, key by key.
  QList<qsizetype> at;  // the current index of each step before the new sort
  qsizetype sorts = 0;
  qsizetype j = 0;
  for (qsizetype i = 0; i < current.size(); ++i) {
    const Step& c = current[i];
    if (c.step_type == StepType::SORT && !c.failed() && !c.run_on_node) {
      ++sorts;
      continue;
    }
    if (j >= steps.size() - 1 || !keeps_rows_apart(c)) return std::nullopt;
    const QByteArray key = VersionCache::step_key(c);
    if (key.isEmpty() || key != VersionCache::step_key(steps[j])) return std::nullopt;
    at << offset + i;
    ++j;
  }
  if (sorts == 0 || j != steps.size() - 1) return std::nullopt;
  ResortPlan plan;
  plan.start.table = current_table;
  plan.start.reused = j;
  for (qsizetype k : at) {
    plan.start.reused_columns << (k < current_columns.size() ? current_columns[k] : std::nullopt);
    plan.start.reused_reads << (k < current_reads.size() ? current_reads[k] : std::nullopt);
  }
  if (!plan.start.reused_columns.isEmpty()) plan.start.reused_columns.last() = columns_of(current_table);
  return plan;
}

TableHandlePtr resort_input(engine::DbConnection& con, const TableHandlePtr& current, const QString& name) {
  using engine::LABEL_COL;
  using engine::POS_COL;
  using engine::quote_identifier;
  QStringList items{LABEL_COL, QStringLiteral("%1 AS %2").arg(LABEL_COL, POS_COL)};
  for (const auto& c : current->columns()) items << quote_identifier(c.name);
  con.execute(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                  .arg(quote_identifier(name), items.join(QStringLiteral(", ")), current->quoted_name()));
  try {
    // Positions that are not 0..n-1: the row count stays unknown, so no step reads them as such.
    return engine::TableHandle::adopt_view(con, name, current, -1);
  } catch (...) {
    con.execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quote_identifier(name)));
    throw;
  }
}

namespace {

// What the worksheet recorded for each reused step (`current_values`, one per current step), where it recorded
// the same step at the same place; none elsewhere.
template <typename T>
QList<std::optional<T>> reused_values(const QList<Step>& current, const QList<std::optional<T>>& current_values,
                                      const QList<Step>& steps, const StepStart& start, bool reset) {
  QList<std::optional<T>> out;
  if (start.reused <= 0 || !start.table) return out;
  // A replay's steps follow the load; new steps follow the current ones.
  const qsizetype offset = reset ? 1 : current.size();
  const qsizetype loads = !current.isEmpty() && StepType_is_load_step(current.first().step_type) ? 1 : 0;
  const bool keyed = start.current_keys.size() == current.size() - loads;
  const auto current_key = [&](qsizetype at) {
    return keyed && at >= loads ? start.current_keys[at - loads] : VersionCache::step_key(current[at]);
  };
  for (qsizetype i = 0; i < start.reused && i < steps.size(); ++i) {
    const qsizetype at = offset + i;
    std::optional<T> c;
    const QByteArray key = i < start.keys.size() ? start.keys[i] : VersionCache::step_key(steps[i]);
    if (at < current.size() && at < current_values.size() && !key.isEmpty() && current_key(at) == key)
      c = current_values[at];
    out << c;
  }
  return out;
}

}  // namespace

QList<engine::lang::StepColumns> reused_columns(const QList<Step>& current,
                                                const QList<engine::lang::StepColumns>& current_columns,
                                                const QList<Step>& steps, const StepStart& start, bool reset) {
  QList<engine::lang::StepColumns> out = reused_values(current, current_columns, steps, start, reset);
  if (!out.isEmpty()) out.last() = columns_of(start.table);
  return out;
}

QList<engine::StepRead> reused_reads(const QList<Step>& current, const QList<engine::StepRead>& current_reads,
                                     const QList<Step>& steps, const StepStart& start, bool reset) {
  return reused_values(current, current_reads, steps, start, reset);
}

std::optional<QList<QByteArray>> kept_version_keys(const VersionCache& versions, const QList<Step>& recorded) {
  const QList<Step> after_load = without_load(recorded);
  if (std::any_of(after_load.begin(), after_load.end(), [](const Step& s) { return s.failed(); })) return std::nullopt;
  return versions.keys_of_kept(after_load);
}

StepBatch::StepBatch(engine::DbConnection& con, StepStart start, QList<Step> steps, Env env)
    : con_(con),
      table_(std::move(start.table)),
      reused_(start.reused),
      steps_(std::move(steps)),
      env_(std::move(env)),
      outcomes_(steps_.size()) {
  for (qsizetype i = 0; i < reused_ && i < start.reused_columns.size(); ++i)
    outcomes_[i].columns = start.reused_columns[i];
  for (qsizetype i = 0; i < reused_ && i < start.reused_reads.size(); ++i) outcomes_[i].read = start.reused_reads[i];
}

// A table read from a file for the step (a join's right file) is the step's read.
void StepBatch::note_reads(qsizetype i, const std::vector<TableHandlePtr>& tables) {
  outcomes_[i].read.reset();
  for (const TableHandlePtr& t : tables)
    if (t && t->time_formats())
      outcomes_[i].read = engine::FileRead{columns_of(t), *t->time_formats(), t->load_record()};
}

QString StepBatch::fail_msg(qsizetype i) const {
  return QStringLiteral("Could not run step: %1").arg(steps_[i].get_friendly_name());
}

void StepBatch::step_failed(qsizetype i) {
  const Step& step = steps_[i];
  const QString msg = fail_msg(i);
  // Internal table names never reach the user: they read as the step's table name (or "data").
  const QString full = SQLUtil::replace_table_name(
      step_error_text(), step.step_params.value_or(StepParam::TABLE_NAME, QString()).toString().isEmpty()
                             ? QStringLiteral("data")
                             : step.step_params.value(StepParam::TABLE_NAME).toString());
  log_manager_glbl().get_logger().warning(QStringLiteral("%1: %2").arg(msg, full));
  // The user reads the engine's reason, not the query it quotes; the cause leads, the step's name follows it.
  const QString details = SQLUtil::engine_reason(full);
  const QString cause = step_error_cause(details);
  OPResult r = OPResult::fail(cause.isEmpty() ? msg : cause + QStringLiteral("\n\n") + msg, details);
  r.user_error = !cause.isEmpty();
  outcomes_[i] = {Outcome::FAILED, r, details, QStringLiteral("%1: %2").arg(msg, details), {}};
}

void StepBatch::cancelled(qsizetype i) {
  outcomes_[i] = {Outcome::FAILED,
                  OPResult::fail(fail_msg(i), QStringLiteral("Cancelled"), OPResultErrorCode::CANCELLED),
                  QStringLiteral("Cancelled"),
                  {},
                  {}};
}

// One step on its own into a new version, as a single step runs.
void StepBatch::run_one(qsizetype i) {
  if (interrupted()) return cancelled(i);
  try {
    const engine::InterruptOnStop watch(con_);  // a stop ends the step's query
    engine::StepRunner::Output out = engine::StepRunner::run_step(con_, table_, steps_[i], env_.next_table_name());
    table_ = std::move(out.table);
    if (out.step_params) steps_[i].step_params = std::move(*out.step_params);
    outcomes_[i].kind = Outcome::OK;
    outcomes_[i].notes = out.notes;
    outcomes_[i].columns = columns_of(table_);
    note_reads(i, out.tables);
  } catch (...) {
    if (interrupted()) return cancelled(i);
    step_failed(i);
  }
}

void StepBatch::store_chain() {
  if (chain_.empty()) return;
  std::vector<Link> links;
  links.swap(chain_);
  const bool copies = std::exchange(chain_copies_, false);
  if (!copies) {  // renames and drops only: views, as one step by one would leave them
    table_ = links.back().view;
    for (const Link& l : links) outcomes_[l.index].kind = Outcome::OK;
    return;
  }
  // A cancel stops the query that stores the chain.
  TableHandlePtr stored;
  try {
    const engine::InterruptOnStop watch(con_);
    stored = engine::StepRunner::store(con_, links.back().view, env_.next_table_name());
  } catch (...) {
  }
  if (stored) {
    table_ = stored;
    for (const Link& l : links) outcomes_[l.index].kind = Outcome::OK;
    return;
  }
  QList<qsizetype> again;
  for (const Link& l : links) again << l.index;
  links.clear();  // drops the views before the steps run again
  for (qsizetype i : again) run_one(i);
}

bool StepBatch::refused(qsizetype i) {
  if (interrupted()) {
    cancelled(i);
    return true;
  }
  if (env_.closed) {
    outcomes_[i] = {Outcome::CLOSED, env_.closed_result, {}, {}, {}};
    return true;
  }
  const OPResult r = env_.refusal(steps_[i]);
  if (!r.error) return false;
  outcomes_[i] = {Outcome::FAILED, r, r.details.isEmpty() ? r.msg : r.details, fail_msg(i), {}};
  return true;
}

// A step as the next link of the chain, or on its own after the chain so far is stored.
void StepBatch::run_piped(qsizetype i) {
  const Step& step = steps_[i];
  engine::StepRunner::Piped link;
  try {
    link = engine::StepRunner::run_as_view(con_, chain_.empty() ? table_ : chain_.back().view, step,
                                           env_.next_table_name());
    if (link.view && link.copies && !chain_.empty() && chain_.back().unnumbered) {
      // The step reads the positions: number the chain's rows first and make the step again over them.
      link = {};
      Link& last = chain_.back();
      last.view = engine::StepRunner::numbered(con_, last.view, env_.next_table_name());
      last.unnumbered = false;
      link = engine::StepRunner::run_as_view(con_, last.view, step, env_.next_table_name());
    }
  } catch (...) {
    if (chain_.empty()) return step_failed(i);
    // The error may come from the data of an earlier step (a probe reads the chain): store the chain first.
  }
  if (!link.view) {
    store_chain();
    return run_one(i);
  }
  if (link.step_params) steps_[i].step_params = std::move(*link.step_params);
  outcomes_[i].notes = link.notes;
  outcomes_[i].columns = columns_of(link.view);
  note_reads(i, link.tables);
  chain_copies_ = chain_copies_ || link.copies;
  const bool unnumbered = link.unnumbered || (!link.copies && !chain_.empty() && chain_.back().unnumbered);
  chain_.push_back({i, link.view, unnumbered, std::move(link.tables)});
}

void StepBatch::run() {
  const bool piped = steps_.size() - reused_ > 1;
  for (qsizetype i = 0; i < reused_; ++i) outcomes_[i].kind = Outcome::OK;
  for (qsizetype i = reused_; i < steps_.size(); ++i) {
    if (refused(i)) continue;
    if (piped)
      run_piped(i);
    else
      run_one(i);
  }
  store_chain();
}

QList<OPResult> StepBatch::record(bool reset_steps, QList<Step>& recorded, QList<engine::lang::StepColumns>* columns,
                                  QList<engine::StepRead>* reads) const {
  QList<OPResult> results;
  QList<std::pair<QString, bool>> lines;
  for (qsizetype i = 0; i < steps_.size(); ++i) {
    const Step& step = steps_[i];
    const Outcome& o = outcomes_[i];
    if (o.kind == Outcome::CLOSED) {
      results << o.result;
      continue;
    }
    if (o.kind == Outcome::OK) {
      recorded << step;
      recorded.last().failure.clear();
      if (columns) *columns << o.columns;
      if (reads) *reads << o.read;
      OPResult done = OPResult::ok(step.get_friendly_name());
      if (!o.notes.isEmpty()) {  // it ran, with something the user should know of its result
        done.warning = true;
        done.msg = QStringLiteral("%1. %2").arg(step.get_friendly_name(), o.notes.join(QLatin1Char(' ')));
        done.msgs = o.notes;
      }
      lines.append({done.msg, false});
      results << done;
      continue;
    }
    // A replayed step that fails stays in the list, marked with the reason; a new step that fails is not recorded.
    if (!o.log.isEmpty()) lines.append({o.log, true});
    results << o.result;
    if (reset_steps) {
      Step kept = step;
      kept.failure = o.failure;
      recorded << kept;
      if (columns) *columns << std::nullopt;
      if (reads) *reads << std::nullopt;
    }
  }
  if (!lines.isEmpty()) env_.log(lines);
  return results;
}

}  // namespace tavrixcore
