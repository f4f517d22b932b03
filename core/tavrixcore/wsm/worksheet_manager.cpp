// WorksheetManager: loading, running steps, reading, saving and exporting one worksheet.
#include "tavrixcore/wsm/worksheet_manager.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/xl_prep.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/xl_prep/dp_commands.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/util/python_module_name_validator.h"
#include "tavrixcore/util/sql_util.h"
#include "tavrixcore/wsm/step_batch.h"
#include "tavrixcore/wsm/version_cache.h"
#include "tavrixcore/wsm/ws_file.h"

namespace tavrixcore {

using engine::Engine;
using engine::FileReader;
using engine::quote_identifier;
using engine::TableHandlePtr;

namespace {

// The failure of the exception in flight: the log keeps its whole text; the messages and details keep the
// engine's reason, without queries, file lines or temporary paths (those read as `file`).
OPResult current_failure(const QString& msg, const QString& file) {
  OPResult r = OPResult::from_exception(msg);
  log_manager_glbl().get_logger().warning(QStringLiteral("%1: %2").arg(msg, r.details));
  r.details = SQLUtil::engine_reason(r.details, file);
  for (QString& m : r.msgs) m = SQLUtil::engine_reason(m, file);
  return r;
}

}  // namespace

// The views of the given columns in their order. Without user moves the grid follows the frame. Otherwise the known
// columns keep their grid order, and a column without a view (new, or back after an undo) is shown before the next
// column of the frame, or last.
QList<ColViewStat> WorksheetManager::col_views_for(const QList<ColViewStat>& current, const QStringList& cols) {
  bool user_order = false;
  QHash<QString, ColViewStat> known;
  for (int i = 0; i < current.size(); ++i) {
    if (current.at(i).view_index != i) user_order = true;
    if (cols.contains(current.at(i).col_name)) known.insert(current.at(i).col_name, current.at(i));
  }
  QList<ColViewStat> ordered;
  for (const QString& name : cols) {
    ColViewStat s = known.value(name);
    s.col_name = name;
    ordered << s;
  }
  if (!user_order) {
    for (int i = 0; i < ordered.size(); ++i) ordered[i].view_index = i;
    return ordered;
  }
  QList<int> grid;  // frame positions in grid order
  for (int i = 0; i < ordered.size(); ++i)
    if (known.contains(cols.at(i))) grid << i;
  std::stable_sort(grid.begin(), grid.end(),
                   [&](int a, int b) { return ordered.at(a).view_index < ordered.at(b).view_index; });
  for (int i = int(ordered.size()) - 1; i >= 0; --i) {
    if (known.contains(cols.at(i))) continue;
    qsizetype at = grid.size();
    for (int j = i + 1; j < ordered.size() && at == grid.size(); ++j) {
      const qsizetype k = grid.indexOf(j);
      if (k >= 0) at = k;
    }
    grid.insert(at, i);
  }
  for (int g = 0; g < grid.size(); ++g) ordered[grid.at(g)].view_index = g;
  return ordered;
}

OPResult WorksheetManager::closed_result() {
  return OPResult::fail(WorksheetManager::CLOSED_MSG, {}, OPResultErrorCode::CLOSED);
}

std::shared_ptr<WorksheetManager> WorksheetManager::create(std::shared_ptr<CloudNode> node,
                                                           std::optional<SamplingSettings> sampling_settings) {
  return std::shared_ptr<WorksheetManager>(new WorksheetManager(std::move(node), std::move(sampling_settings)));
}

WorksheetManager::WorksheetManager(std::shared_ptr<CloudNode> node, std::optional<SamplingSettings> sampling_settings)
    : node_(std::move(node)),
      initial_sampling_(sampling_settings ? *sampling_settings : SamplingSettings::create_default_instance()),
      table_prefix_(Engine::new_worksheet_prefix()),
      versions_(std::make_unique<VersionCache>()) {}

WorksheetManager::~WorksheetManager() = default;

std::shared_ptr<Worksheet> WorksheetManager::ws() const {
  TimedLock lock(state_mutex_);
  return ws_;
}

QString WorksheetManager::tab_name() const {
  TimedLock lock(state_mutex_);
  return tab_name_;
}

void WorksheetManager::set_tab_name(const QString& name) {
  TimedLock lock(state_mutex_);
  tab_name_ = name;
}

QString WorksheetManager::next_table_name() { return QStringLiteral("%1_v%2").arg(table_prefix_).arg(++version_); }

TableHandlePtr WorksheetManager::current_table() const {
  TimedLock lock(state_mutex_);
  return current_table_;
}

bool WorksheetManager::rows_from_file() const {
  TimedLock lock(state_mutex_);
  return rows_from_file_;
}

std::optional<WsFileWorker> WorksheetManager::saved_worker() const {
  TimedLock lock(state_mutex_);
  return saved_worker_;
}

QList<WsFileReplacedSort> WorksheetManager::replaced_sorts() const {
  TimedLock lock(state_mutex_);
  return replaced_sorts_;
}

void WorksheetManager::set_replaced_sorts(const QList<WsFileReplacedSort>& sorts) {
  TimedLock lock(state_mutex_);
  replaced_sorts_ = sorts;
}

void WorksheetManager::set_version_budget(int max_versions, double size_factor) {
  TimedLock lock(state_mutex_);
  versions_->set_budget(max_versions, size_factor);
}

void WorksheetManager::set_checkpoints(int checkpoint_every, int max_checkpoints) {
  TimedLock lock(state_mutex_);
  versions_->set_checkpoints(checkpoint_every, max_checkpoints);
}

std::pair<qsizetype, qsizetype> WorksheetManager::kept_versions() const {
  TimedLock lock(state_mutex_);
  return {versions_->size(), versions_->checkpoints()};
}

qint64 WorksheetManager::history_cells() const {
  TimedLock lock(state_mutex_);
  return versions_->held_cells();
}

WorksheetManager::Snapshot WorksheetManager::snapshot() const {
  TimedLock lock(state_mutex_);
  if (closed_) throw Error(CLOSED_MSG);
  if (!current_table_ || !ws_) throw InvalidInputError(QStringLiteral("The worksheet has no data yet"));
  return Snapshot{current_table_, ws_->df()};
}

void WorksheetManager::add_activity(const QString& text, ActivityState state, bool is_comment) {
  std::shared_ptr<Worksheet> w = ws();
  if (!w) return;
  ActivityLog entry;
  entry.activity_text = text;
  entry.activity_state = state;
  entry.log_time = QDateTime::currentDateTime();
  entry.is_comment = is_comment;
  entry.is_sys_log = !is_comment;
  if (is_comment) entry.activity_username = core_conf_glbl().current_username.get();
  w->add_activity_log(entry);
}

void WorksheetManager::add_sys_log_success(const QString& text) { add_activity(text, ActivityState::SUCCESS, false); }
void WorksheetManager::add_sys_log_err(const QString& text) { add_activity(text, ActivityState::ERROR, false); }

void WorksheetManager::add_comment(const QString& text) {
  if (text.trimmed().isEmpty()) throw InvalidInputError(QStringLiteral("A comment cannot be empty"));
  add_activity(text, ActivityState::INFO, true);
}

bool WorksheetManager::has_others_comment_in_activities() const {
  auto w = ws();
  if (!w) return false;
  const QString me = core_conf_glbl().current_username.get();
  for (const auto& a : w->activity_log_list())
    if (a.is_comment && a.activity_username.value_or(QString()) != me) return true;
  return false;
}

// ---- loading

OPResult WorksheetManager::load(ConnConfPtr conn_conf, EngConfPtr node_eng_conf) {
  if (closed_) return closed_result();
  if (!conn_conf) return OPResult::fail(QStringLiteral("No data source given"), {}, OPResultErrorCode::INVALID_INPUT);
  if (!node_) {
    // A local engine that cannot start says why in its own words (a setting, a folder).
    try {
      Engine::instance();
    } catch (const Error& e) {
      log_manager_glbl().get_logger().error(e.message());
      return OPResult::fail(e.message(), e.details());
    }
  }
  if (!run_mutex_.try_lock_for_ms(TimedMutex::TIMEOUT_MS)) return OPResult::fail(BUSY_MSG, {}, OPResultErrorCode::BUSY);
  OPResult res;
  try {
    res = node_ ? load_on_node(conn_conf, node_eng_conf) : load_locked(conn_conf);
  } catch (...) {
    auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(conn_conf);
    const QString file = lf ? lf->file_path : conn_conf->friendly_desc();
    res = current_failure(QStringLiteral("Could not load %1").arg(conn_conf->friendly_desc()), file);
    // The reader's own reason is plain (file name and cause).
    const QString reason =
        SQLUtil::engine_reason(Err::current_exception_user_text().section(QLatin1Char('\n'), 0, 0), file);
    static const QRegularExpression internal(
        QStringLiteral("LINE \\d|CREATE |SELECT |__tvx_|\\bstage_\\d|\\bw_\\d+_v\\d"));
    const QString own = Err::current_exception_user_text().section(QLatin1Char('\n'), 0, 0);
    if (lf && lf->file_path.endsWith(CoreDef::APP_FILE_TYPE) && own.startsWith(QStringLiteral("Cannot read "))) {
      // A worksheet file's own reason names the file and the cause, and any folder as it is (the temporary
      // folder without room): it is never the engine's, whose temporary paths stand for the file.
      res.msg = own;
      res.msgs = QStringList{res.msg};
    } else if (!reason.isEmpty() && reason.size() <= 400 && !internal.match(reason).hasMatch()) {
      res.msg += QStringLiteral("\n") + reason;
      res.msgs = QStringList{res.msg};
    }
  }
  run_mutex_.unlock();
  return res;
}

OPResult WorksheetManager::load_locked(ConnConfPtr conn_conf) {
  auto& con = Engine::instance().thread_connection();
  SamplingSettings sampling;
  {
    TimedLock lock(state_mutex_);
    sampling = ws_ ? ws_->sampling_settings_copy() : initial_sampling_;
  }
  engine::SampleSpec spec;
  spec.technique = sampling.technique();
  spec.sample_size = sampling.sample_size_app;
  if (conn_conf->sampling_method) {
    spec.technique = SamplingTechnique_or_all(conn_conf->sampling_method);
    spec.sample_size = conn_conf->sample_size ? conn_conf->sample_size : conn_conf->sample_size_app;
  }
  const QString table_name = next_table_name();
  engine::ReadOutcome outcome;
  if (conn_conf->conn_type == TVXConn::LOCAL_FILE) {
    auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(conn_conf);
    if (!lf)
      return OPResult::fail(QStringLiteral("Invalid local file configuration"), {}, OPResultErrorCode::INVALID_INPUT);
    if (lf->file_path.endsWith(CoreDef::APP_FILE_TYPE)) return load_ws_file(lf->file_path, conn_conf);
    spec.sheet_name = lf->sheet_name.value_or(QString());
    outcome = FileReader::read(con, lf->file_path, table_name, spec);
    // Only a read of every row of the file's first sheet gives the columns a new plain read gives.
    const qint64 rows = outcome.table->row_count();
    const bool whole = spec.technique == SamplingTechnique::ALL || !spec.sample_size ||
                       (outcome.total_rows ? *outcome.total_rows == rows
                                           : spec.technique == SamplingTechnique::TOP && rows < *spec.sample_size);
    return adopt_loaded(conn_conf, outcome, whole && spec.sheet_name.isEmpty());
  } else if (conn_conf->conn_type == TVXConn::IN_MEMORY) {
    auto im = std::dynamic_pointer_cast<InMemoryConnConf>(conn_conf);
    if (!im || !im->df()) return OPResult::fail(InMemoryConnConf::NOT_STORED_MSG, {}, OPResultErrorCode::NOT_FOUND);
    auto src = Engine::instance().table_of(con, *im->df());
    outcome = FileReader::sample_query(
        con, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(src->quoted_name(), engine::POS_COL), table_name, spec,
        true);
    // The rows' columns shown as text keep the types they were read in (a database's bytes as base64).
    outcome.table->set_origins(src->origins());
  } else {
    return OPResult::fail(QStringLiteral("This data source needs a Cloud Worker"), {},
                          OPResultErrorCode::NOT_SUPPORTED);
  }
  return adopt_loaded(conn_conf, outcome, false);
}

OPResult WorksheetManager::adopt_loaded(const ConnConfPtr& conn_conf, const engine::ReadOutcome& outcome,
                                        bool every_row) {
  auto df = DataFrame::from_table(outcome.table);
  std::shared_ptr<Worksheet> w;
  {
    TimedLock lock(state_mutex_);
    if (closed_) return closed_result();
    if (!ws_) {
      ws_ = std::make_shared<Worksheet>();
      ws_->set_sampling_settings(initial_sampling_);
    }
    w = ws_;
    conn_conf->ws_uuid = w->ws_uuid();
    SamplingSettings s = w->sampling_settings_copy();
    if (outcome.total_rows) s.total_rows = outcome.total_rows;
    w->set_sampling_settings(s);
    load_table_ = outcome.table;
    current_table_ = outcome.table;
    versions_->clear();
    rows_from_file_ = false;
    saved_worker_.reset();
    unique_values_cache_.clear();
    unique_count_cache_.clear();
    w->set_df(df);
    w->set_original_df(df);
    w->set_original_row_count(df->row_count());
    w->set_row_count(df->row_count());
    engine::lang::StepColumns load_columns;
    engine::StepRead load_read;
    if (every_row) load_columns = engine::lang::StepQueries::table_of(*outcome.table).columns;
    if (load_columns && outcome.table->time_formats())
      load_read = engine::FileRead{*load_columns, *outcome.table->time_formats(), outcome.table->load_record()};
    w->set_step_list({Step(StepType::LOAD, StepParams{{StepParam::CONN_CONF, QVariant::fromValue(conn_conf)}})},
                     {load_columns}, {load_read});
  }
  reset_col_view_stat_list();
  add_sys_log_success(QStringLiteral("Loaded %1").arg(conn_conf->friendly_desc()));
  OPResult res = OPResult::ok(QStringLiteral("Loaded %1").arg(conn_conf->friendly_desc()));
  if (!outcome.warning.isEmpty()) {
    res.warning = true;
    res.msg = outcome.warning;
    res.msgs = QStringList{outcome.warning};
  }
  return res;
}

// ---- steps

namespace {
std::atomic<bool> g_runs_on_worker{false};
}  // namespace

void WorksheetManager::set_runs_on_worker(bool on) { g_runs_on_worker.store(on); }

bool WorksheetManager::runs_on_worker() { return g_runs_on_worker.load(); }

bool WorksheetManager::has_node_only_step(const QList<Step>& step_list) {
  for (const auto& s : step_list) {
    if (s.run_on_node) return true;
    switch (s.step_type) {
      case StepType::NODE_MODEL_BUILD:
      case StepType::NODE_PREDICT:
      case StepType::NODE_HANDLE_MISSING_INFER:
        return true;
      case StepType::HANDLE_MISSING:
        if (s.step_params.value_or(StepParam::HANDLE_MISSING_TECHNIQUE, QString()).toString() ==
            QLatin1String("polynomial"))
          return true;
        break;
      case StepType::JOIN:
      case StepType::LOAD: {
        const auto cc = s.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
        if (cc && cc->conn_type != TVXConn::LOCAL_FILE && cc->conn_type != TVXConn::IN_MEMORY) return true;
        break;
      }
      default:
        break;
    }
  }
  return false;
}

namespace {
const QString FAILURE_KEY = QStringLiteral("failure");
}  // namespace

QJsonObject WorksheetManager::step_wire_dict(const Step& step) {
  QJsonObject d = step.to_dict(SecretForm::CLEAR);
  if (step.failed()) d.insert(FAILURE_KEY, step.failure);
  return d;
}

QList<Step> WorksheetManager::get_steps_from_dict(const QList<QJsonObject>& step_dict_list) {
  QList<Step> out;
  for (const auto& d : step_dict_list) {
    out << Step::from_dict(d);
    out.last().failure = d.value(FAILURE_KEY).toString();
  }
  return out;
}

QList<OPResult> WorksheetManager::run_step_list(const QList<Step>& step_list, bool reset_steps) {
  auto fail_all = [&](const OPResult& r) {
    QList<OPResult> out;
    for (qsizetype i = 0; i < std::max<qsizetype>(1, step_list.size()); ++i) out << r;
    return out;
  };
  if (closed_) return fail_all(closed_result());
  if (node_)
    return fail_all(OPResult::fail(QStringLiteral("Steps of a worksheet on a Cloud Worker run on the worker"), {},
                                   OPResultErrorCode::NOT_SUPPORTED));
  if (!run_mutex_.try_lock_for_ms(TimedMutex::TIMEOUT_MS))
    return fail_all(OPResult::fail(BUSY_MSG, {}, OPResultErrorCode::BUSY));
  struct Unlock {
    TimedMutex& m;
    ~Unlock() { m.unlock(); }
  } unlock{run_mutex_};
  return run_steps_locked(step_list, reset_steps);
}

OPResult WorksheetManager::replay_load_locked(const Step& load_step) {
  const auto cc = load_step.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  try {
    return cc ? load_locked(cc) : OPResult::fail(QStringLiteral("The load step has no data source"));
  } catch (...) {
    return current_failure(QStringLiteral("Could not run step: %1").arg(load_step.get_friendly_name()),
                           cc ? cc->friendly_desc() : QString());
  }
}

OPResult WorksheetManager::refusal_of(const Step& step, const QString& code_setting) {
  OPResult r;
  if (!runs_on_worker() && has_node_only_step({step})) {
    r = OPResult::fail(QStringLiteral("This step can only run on a Cloud Worker"), {},
                       OPResultErrorCode::NOT_SUPPORTED);
  } else if (step.carries_code() && !step.trusted) {
    const QString why = code_setting == QLatin1String("never")
                            ? QStringLiteral("Code from worksheet files is disabled by the code_from_files setting")
                            : UNTRUSTED_MSG;
    r = OPResult::fail(QStringLiteral("Could not run step: %1").arg(step.get_friendly_name()), why,
                       OPResultErrorCode::UNTRUSTED_CODE);
    r.add_msg(why);
  }
  return r;
}

void WorksheetManager::update_df(std::shared_ptr<const DataFrame> df) {
  if (closed_ || !df) return;
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  TableHandlePtr t = df->table_handle();
  if (!t) t = eng.register_frame(con, *df, next_table_name());
  auto eb = DataFrame::from_table(t);
  TimedLock lock(state_mutex_);
  if (closed_) return;
  if (!ws_) ws_ = std::make_shared<Worksheet>();
  current_table_ = t;
  unique_values_cache_.clear();
  unique_count_cache_.clear();
  ws_->set_df(eb);
  if (ws_->row_count() == 0) ws_->set_row_count(eb->row_count());
}

void WorksheetManager::refresh_col_view_stat() {
  auto w = ws();
  if (!w) return;
  w->set_col_view_stat_list(col_views_for(w->col_view_stat_list(), w->df()->columns()));
}

void WorksheetManager::reset_col_view_stat_list() {
  auto w = ws();
  if (!w) return;
  w->set_col_view_stat_list(col_views_for({}, w->df()->columns()));
}

// ---- reading

QVariantList WorksheetManager::get_unique_values(const QString& col_name, int rows_to_return) const {
  const Snapshot snap = snapshot();
  const int c = snap.table->column_index(col_name);
  if (c < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(col_name));
  const QString key = QStringLiteral("%1\n%2\n%3").arg(snap.table->name(), col_name).arg(rows_to_return);
  {
    TimedLock lock(state_mutex_);
    auto it = unique_values_cache_.find(key);
    if (it != unique_values_cache_.end()) return it->second;
  }
  QVariantList out;
  if (rows_to_return > 0) {
    auto& con = Engine::instance().thread_connection();
    // The table is stored in row order, so a plain streaming scan reads it in that order and can stop early.
    engine::QueryResult r = con.query(
        QStringLiteral("SELECT %1 FROM %2").arg(quote_identifier(col_name), snap.table->quoted_name()), {}, true);
    engine::ChunkReader reader(r);
    QSet<QString> seen;
    bool null_seen = false;
    while (out.size() < rows_to_return) {
      engine::Chunk chunk = r.fetch_chunk();
      if (!chunk) break;
      const bool date_only = reader.columns()[0].date_only(), exact_decimal = reader.columns()[0].exact_decimal();
      reader.columns()[0] = Column(col_name, reader.columns()[0].dtype(), reader.columns()[0].tz());
      reader.columns()[0].set_date_only(date_only);
      reader.columns()[0].set_exact_decimal(exact_decimal);
      reader.append_chunk(chunk);
      const Column& col = reader.columns()[0];
      for (qint64 i = 0; i < col.size() && out.size() < rows_to_return; ++i) {
        if (col.is_null(i)) {
          if (!null_seen) {
            null_seen = true;
            out << QVariant();
          }
          continue;
        }
        const QString k = col.text(i);
        if (seen.contains(k)) continue;
        seen.insert(k);
        out << col.value(i);
      }
    }
  }
  TimedLock lock(state_mutex_);
  unique_values_cache_[key] = out;
  return out;
}

qint64 WorksheetManager::get_unique_values_count(const QString& col_name) const {
  const Snapshot snap = snapshot();
  const int c = snap.table->column_index(col_name);
  if (c < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(col_name));
  const QString key = QStringLiteral("%1\n%2").arg(snap.table->name(), col_name);
  {
    TimedLock lock(state_mutex_);
    auto it = unique_count_cache_.find(key);
    if (it != unique_count_cache_.end()) return it->second;
  }
  const QString q = quote_identifier(col_name);
  const QString filter = dtype_is_float(snap.table->columns()[static_cast<size_t>(c)].dtype)
                             ? QStringLiteral(" FILTER (WHERE NOT isnan(%1))").arg(q)
                             : QString();
  const qint64 n = Engine::instance().thread_connection().query_int(
      QStringLiteral("SELECT count(DISTINCT %1)%2 FROM %3").arg(q, filter, snap.table->quoted_name()));
  TimedLock lock(state_mutex_);
  unique_count_cache_[key] = n;
  return n;
}

std::shared_ptr<ColStats> WorksheetManager::get_col_stats(const QString& col_name) const {
  const Snapshot snap = snapshot();
  const int c = snap.table->column_index(col_name);
  if (c < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(col_name));
  const DType t = snap.table->columns()[static_cast<size_t>(c)].dtype;
  if (!value_type_of(snap.table->columns()[static_cast<size_t>(c)]).is_number() && t != DType::BOOL) return nullptr;
  auto stats = std::make_shared<ColStats>();
  stats->col_name = col_name;
  stats->is_boolean_field = t == DType::BOOL;
  auto& con = Engine::instance().thread_connection();
  const QString v = QStringLiteral("CAST(%1 AS DOUBLE)").arg(quote_identifier(col_name));
  QStringList bins, cases;
  for (int i = 0; i < 10; ++i) bins << QStringLiteral("count(*) FILTER (WHERE b = %1)").arg(i);
  // Bins by comparison with the exact edges lo + i * (hi - lo) / 10; the maximum goes to the last bin.
  for (int i = 9; i >= 1; --i) cases << QStringLiteral("WHEN v >= lo + %1 * (hi - lo) / 10.0 THEN %1").arg(i);
  // The figures of the finite values, their range, the ten bin counts and the count of infinite values in one
  // statement (an infinity would leave every figure infinite or out of the double range).
  engine::QueryResult r = con.query(
      QStringLiteral("WITH s AS (SELECT %1 AS v FROM %2 WHERE %3 IS NOT NULL AND isfinite(%1)), "
                     "a AS (SELECT count(v)::DOUBLE AS n, avg(v) AS m, stddev_samp(v) AS sd, min(v) AS mn, "
                     "quantile_cont(v, [0.25, 0.5, 0.75]) AS q, max(v) AS mx, min(v) FILTER (WHERE isfinite(v)) AS lo, "
                     "max(v) FILTER (WHERE isfinite(v)) AS hi, "
                     "count(*) FILTER (WHERE isfinite(v)) AS finite FROM s), "
                     "h AS (SELECT %4 FROM (SELECT CASE %5 ELSE 0 END AS b FROM s, a WHERE isfinite(v) AND lo < hi)) "
                     "SELECT a.* EXCLUDE (q, lo, hi, finite), q[1], q[2], q[3], lo, hi, finite, h.*, "
                     "(SELECT count(*) FROM %2 WHERE isinf(%1)) AS infinite FROM a, h")
          .arg(v, snap.table->quoted_name(), quote_identifier(col_name), bins.join(QStringLiteral(", ")),
               cases.join(QLatin1Char(' '))));
  auto f = engine::result_to_frame(r);
  auto num = [&](int i) { return f->is_null(0, i) ? std::nan("") : f->iat(0, i).toDouble(); };
  const QStringList keys{"count", "mean", "std", "min", "25%", "50%", "75%", "max"};
  // Result columns: count, mean, std, min, max, the quartiles, lo, hi, the finite count, the bins.
  const int at[] = {0, 1, 2, 3, 5, 6, 7, 4};
  for (int i = 0; i < keys.size(); ++i) stats->stats[keys[i]] = num(at[i]);
  stats->stats["count"] = f->iat(0, 0).toDouble();
  if (const double infinite = f->iat(0, 21).toDouble(); infinite > 0) stats->stats["infinite"] = infinite;
  const double lo = num(8), hi = num(9);
  QList<double> edges;
  QList<qint64> counts(10, 0);
  if (std::isnan(lo)) {
    for (int i = 0; i <= 10; ++i) edges << -0.5 + i / 10.0;
  } else if (lo == hi) {
    for (int i = 0; i <= 10; ++i) edges << (i == 5 ? lo : lo - 0.5 + i / 10.0);
    counts[5] = f->iat(0, 10).toLongLong();
  } else {
    for (int i = 0; i < 10; ++i) edges << lo + i * (hi - lo) / 10.0;
    edges << hi;
    for (int i = 0; i < 10; ++i) counts[i] = f->iat(0, 11 + i).toLongLong();
  }
  stats->bin_edges = edges;
  stats->hist_values = counts;
  const ValueType kind = value_type_of(snap.table->columns()[static_cast<size_t>(c)]);
  if (kind.decimal || dtype_is_integer(t)) {
    try {
      stats->exact_sum = con.query_value(QStringLiteral("SELECT CAST(sum(%1) AS VARCHAR) FROM %2")
                                             .arg(quote_identifier(col_name), snap.table->quoted_name()))
                             .toString();
    } catch (const Error&) {
      // Beyond 38 digits: the figures' double sum stands.
    }
  }
  return stats;
}

// ---- saving and exporting

OPResult WorksheetManager::save_ws(ConnConfPtr conn_conf, bool include_data,
                                   std::optional<QList<ColViewStat>> col_views) {
  if (closed_) return closed_result();
  auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(conn_conf);
  if (!lf) {
    if (conn_conf && conn_conf->conn_type == TVXConn::NODE_FILE) return save_ws_on_node(conn_conf, include_data);
    return OPResult::fail(QStringLiteral("Worksheets are saved to a file"), {}, OPResultErrorCode::INVALID_INPUT);
  }
  try {
    WsFileData data;
    if (include_data) {
      TimedLock lock(state_mutex_);
      data.table = load_table_;
      if (lf->sampling_method) {
        data.sampling_method = SamplingTechnique_try_from_string(*lf->sampling_method).value_or(SamplingTechnique::ALL);
        data.sample_size = lf->sample_size;
      } else if (file_data_choice_) {
        data.sampling_method = file_data_choice_->first;
        data.sample_size = file_data_choice_->second;
      }
    }
    save_to_path(lf->file_path, data, std::nullopt, col_views);
  } catch (...) {
    OPResult r = current_failure(QStringLiteral("Could not save worksheet to %1").arg(lf->file_path), lf->file_path);
    // The writer's own reason names the file and the cause (a full disk, a read-only folder): it leads.
    const QString reason = Err::current_exception_user_text().section(QLatin1Char('\n'), 0, 0);
    if (reason.startsWith(QStringLiteral("Cannot save"))) {
      r.msg = reason;
      r.msgs = QStringList{reason};
    }
    return r;
  }
  add_sys_log_success(QStringLiteral("Saved worksheet to %1").arg(lf->file_path));
  return OPResult::ok(QStringLiteral("Saved worksheet to %1").arg(lf->file_path));
}

void WorksheetManager::save_ws_to_local_path(const QString& file_path, bool include_data,
                                             const QJsonObject& autosave_of) {
  if (closed_) throw Error(CLOSED_MSG);
  WsFileData data;
  if (include_data) {
    TimedLock lock(state_mutex_);
    data.table = load_table_;
  }
  // Autosave copies are private to the user.
  save_to_path(file_path, data, 0600, std::nullopt, autosave_of);
}

void WorksheetManager::save_to_path(const QString& path, const WsFileData& data, std::optional<unsigned> new_mode,
                                    const std::optional<QList<ColViewStat>>& col_views,
                                    const QJsonObject& autosave_of) {
  auto w = ws();
  if (!w) throw InvalidInputError(QStringLiteral("The worksheet has no data yet"));
  WsFileContent c;
  c.ws_uuid = w->ws_uuid();
  c.name = tab_name();
  c.steps = w->step_list();
  c.sampling = w->sampling_settings_copy();
  // A file that stores some of the rows keeps how many there were, so that it can say it holds a part.
  if (data.table && !c.sampling.total_rows && data.sampling_method != SamplingTechnique::ALL && data.sample_size &&
      *data.sample_size < data.table->row_count())
    c.sampling.total_rows = data.table->row_count();
  c.activity = w->activity_log_list();
  c.export_data_step = w->export_data_step();
  c.build_model_step = w->build_model_step();
  c.autosave_of = autosave_of;
  c.replaced_sorts = replaced_sorts();
  auto df = w->df();
  c.row_count = w->row_count();
  if (node_ && node_->region() && !node_->instance_id().isEmpty())
    c.worker = WsFileWorker{node_->instance_id(), node_->region()->hash_key()};
  for (int i = 0; i < df->column_count(); ++i) c.columns << qMakePair(df->column_name(i), df->dtype_name(i));
  // The live list belongs to the user-interface thread; a job brings the copy it was given there.
  c.col_views = col_views ? *col_views : w->col_view_stat_list();
  WsFile::write(path, c, data, new_mode, &activity_texts_);
}

OPResult WorksheetManager::export_to_xl(const QString& export_file_path, const QString& sampling_method,
                                        qint64 sample_size, bool for_xl_prep) {
  Snapshot snap;
  try {
    snap = snapshot();
  } catch (...) {
    return OPResult::from_exception(QStringLiteral("Could not export to %1").arg(export_file_path));
  }
  auto w = ws();
  OPResult r = engine::XlPrep::export_to_xl(snap.df, export_file_path, sampling_method, sample_size, for_xl_prep,
                                            w ? w->ws_uuid() : QString(), tab_name());
  if (r.success) add_sys_log_success(QStringLiteral("Exported data to %1").arg(export_file_path));
  return r;
}

OPResult WorksheetManager::export_with(const QString& path, void (*write)(const DataFrame&, const QString&)) {
  try {
    const Snapshot snap = snapshot();
    write(*snap.df, path);
  } catch (const Error& e) {
    // The writer's message names the file and the cause; it stays the first line.
    log_manager_glbl().get_logger().warning(e.message());
    return OPResult::fail(e.message(), e.details());
  } catch (...) {
    return OPResult::from_exception(QStringLiteral("Could not export to %1").arg(path));
  }
  add_sys_log_success(QStringLiteral("Exported data to %1").arg(path));
  return OPResult::ok(QStringLiteral("Exported data to %1").arg(path));
}

OPResult WorksheetManager::export_to_csv(const QString& path) {
  return export_with(path, &engine::Exporter::write_csv);
}

OPResult WorksheetManager::export_to_json(const QString& path) {
  return export_with(path, engine::Exporter::json_lines_path(path) ? &engine::Exporter::write_json_lines
                                                                   : &engine::Exporter::write_json);
}

bool WorksheetManager::json_export_path(const QString& path) { return engine::Exporter::json_path(path); }

OPResult WorksheetManager::export_to_parquet(const QString& path) {
  return export_with(path, &engine::Exporter::write_parquet);
}

std::tuple<QString, QString, OPResult> WorksheetManager::import_from_xl(const QString& import_file_path) {
  return engine::XlPrep::import_from_xl(import_file_path);
}

std::pair<QList<Step>, QString> WorksheetManager::process_dp_commands(const QString& commands) {
  return engine::DpCommands::process_dp_commands(commands);
}

QString WorksheetManager::get_code_friendly_ws_name() const {
  return PythonModuleNameValidator::get_clean_module_name(tab_name(), QStringLiteral("code_export"));
}

// ---- closing and trust

void WorksheetManager::cancel_running_code() { code_cancel_->cancel(); }

void WorksheetManager::delete_() {
  code_cancel_->cancel();
  {
    TimedLock lock(state_mutex_);
    if (closed_.exchange(true)) return;
    load_table_.reset();
    current_table_.reset();
    versions_->clear();
    unique_values_cache_.clear();
    unique_count_cache_.clear();
    if (ws_) {
      ws_->set_df(DataFrame::empty_frame());
      ws_->set_original_df(nullptr);
    }
  }
  // The worksheet's tables are dropped unless a job still reads one; what their pages took goes back.
  Engine::give_back_free_memory();
}

}  // namespace tavrixcore
