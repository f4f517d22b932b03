/*
 * Evaluates a formula at one row, samples data frames and runs single preparation steps. Frames
 * are turned into engine tables and queried on the calling thread's connection, while UDF calls go
 * to the Python session and come back as constants in the SQL. Formulas that need a whole column
 * are computed once into a table and kept in a small cache guarded by cache_mutex_. UDF storage,
 * the help page and snippet text are passed on to their own classes.
 */
#include "tavrixcore/dataprep/data_prep_c.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/dataprep/udf_store.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/engine/user_sql.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/python_session.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

namespace tavrixcore {

using engine::Engine;

// Copies the function catalogue into arr_f once, so later changes to the catalogue would not show
// in this object; the UDF list is loaded separately because it can be refreshed.
DataPrepC::DataPrepC() {
  for (const auto& def : engine::lang::FunctionCatalogue::all()) {
    TVXFunction f;
    f.name = def.name;
    f.category = def.category;
    f.description = def.description;
    f.return_type = def.return_type;
    f.help_url = engine::lang::FunctionCatalogue::help_url(def.name);
    for (int i = 0; i < def.params.size(); ++i) f.arr_param << def.param_entry(i);
    arr_f << f;
  }
  populate_arr_udf_related();
}

// Replaces the whole list with what the store holds now. Neither save_udf() nor delete_udf() calls
// this here, so a caller that shows arr_udf refreshes it after a change.
void DataPrepC::populate_arr_udf_related() { arr_udf = UdfStore::records(); }

namespace {

// A UDF's value as a constant of the expression.
engine::lang::CompiledExpr udf_constant(const QVariant& v, engine::lang::SqlParams& p) {
  // The value is bound as a typed parameter instead of being written into the SQL, so text
  // containing quotes needs no escaping. The constant is also kept on the expression beside its
  // SQL.
  engine::lang::CompiledExpr e;
  e.constant = v;
  switch (v.typeId()) {
    case QMetaType::Bool:
      e.type = engine::lang::LangType::Boolean;
      e.sql = p.add(v, QStringLiteral("BOOLEAN"));
      break;
    // Whole numbers are recognised as LongLong only; a variant of another valid type not named in
    // this switch, a plain Int included, is bound as text.
    case QMetaType::LongLong:
      e.type = engine::lang::LangType::Integer;
      e.sql = p.add(v, QStringLiteral("BIGINT"));
      break;
    case QMetaType::Double:
      e.type = engine::lang::LangType::Decimal;
      e.sql = p.add(v, QStringLiteral("DOUBLE"));
      break;
    default:
      // An invalid variant stands for no value and becomes a literal NULL with nothing to bind.
      if (!v.isValid()) {
        e.type = engine::lang::LangType::Null;
        e.sql = QStringLiteral("NULL");
      } else {
        e.type = engine::lang::LangType::Text;
        e.sql = p.add(v.toString(), QStringLiteral("VARCHAR"));
      }
  }
  return e;
}

// The value of a UDF call at one row: its arguments read at that row, the call run in the script namespace.
QVariant udf_value_at(engine::DbConnection& con, const engine::TableHandle& table, qint64 row,
                      const QStringList& sources, const QString& name, const QList<engine::lang::CompiledExpr>& args,
                      engine::lang::SqlParams& p, bool warnings_as_errors) {
  QJsonArray values;
  // A call without arguments skips the query, since a select list with no columns would not be
  // valid SQL.
  if (!args.isEmpty()) {
    QStringList select;
    // Arguments get the names a0, a1 and so on, which keeps the position column p distinct so that
    // it can be dropped from the result.
    for (int i = 0; i < args.size(); ++i) select << QStringLiteral("%1 AS a%2").arg(args[i].sql).arg(i);
    // The row filter sits outside the inner select because SQL applies WHERE before window
    // functions. Filtered inside, an argument that looks at the whole column would see a single
    // row.
    const engine::lang::CompiledSql aq =
        p.finish(QStringLiteral("SELECT * EXCLUDE (p) FROM (SELECT %1 AS p, %2 FROM %3) WHERE p = %4")
                     .arg(engine::POS_COL, select.join(QStringLiteral(", ")), table.quoted_name())
                     .arg(row));
    engine::QueryResult ar = con.query(aq.sql, aq.params);
    const auto row_values = engine::result_to_frame(ar);
    for (int i = 0; i < row_values->column_count(); ++i)
      values.append(row_values->row_count() ? PythonBridge::tag(row_values->iat(0, i)) : QJsonValue());
  }
  // The call blocks until Python answers, with the configured UDF time-out passed along. Arguments
  // travel as tagged JSON values and the answer is untagged the same way.
  const QJsonObject r =
      PythonSession::instance().request(QJsonObject{{QStringLiteral("op"), QStringLiteral("udf_eval")},
                                                    {QStringLiteral("sources"), QJsonArray::fromStringList(sources)},
                                                    {QStringLiteral("function"), name.toLower()},
                                                    {QStringLiteral("args"), values},
                                                    {QStringLiteral("warnings_as_errors"), warnings_as_errors}},
                                        core_conf_glbl().python__udf_timeout_sec.get());
  // A failure reported by the script is raised here as an exception, so it also ends the formula
  // compilation that asked for the value.
  if (!r.value(QStringLiteral("ok")).toBool()) PythonBridge::throw_error(r.value(QStringLiteral("error")).toObject());
  return PythonBridge::untag(r.value(QStringLiteral("value")));
}

}  // namespace

// Compiles the formula against the table's columns, runs it for one row and returns the single
// cell. UDF calls are resolved during compilation, before the final query is sent. Negative row
// numbers count from the end.
QVariant DataPrepC::instant_eval(const QString& formula_text, std::shared_ptr<const DataFrame> df, qint64 row_no,
                                 const QStringList& arr_used_udf, bool warnings_as_errors) {
  if (!df) throw InvalidInputError(QStringLiteral("No data to evaluate the formula on"));
  const qint64 n = df->row_count();
  // With 5 rows, -1 becomes 4 and -5 becomes 0, while -6 becomes -1 and is refused below.
  const qint64 row = row_no < 0 ? n + row_no : row_no;
  // Checked before the range, whose message would otherwise read "0..-1" for empty data.
  if (n == 0) throw InvalidInputError(QStringLiteral("The data has no rows"));
  if (row < 0 || row >= n)
    throw InvalidInputError(QStringLiteral("Row %1 is outside the data (0..%2)").arg(row_no).arg(n - 1));

  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *df);
  const engine::lang::ColumnMetaList cols = engine::lang::lang_columns(table->columns());
  engine::lang::SqlParams params;
  // A UDF call's value at this row comes from the script namespace (innermost calls first) and stands in the
  // expression as a constant.
  QStringList sources;
  // Set by the hook while the formula compiles and read afterwards when the cache key is built.
  bool used_udf = false;
  // An entry containing "def " is taken as source code itself; any other entry is a name whose
  // code is fetched from the store.
  for (const QString& u : arr_used_udf) sources << (u.contains(QLatin1String("def ")) ? u : UdfStore::get_udf_code(u));
  // The hook must be in place before compile() runs. It captures locals of this method by
  // reference, so it must not outlive the call.
  engine::lang::UdfHookScope udf_scope(
      [&](const QString& name, const QList<engine::lang::CompiledExpr>& args, engine::lang::SqlParams& p) {
        used_udf = true;
        return udf_constant(udf_value_at(con, *table, row, sources, name, args, p, warnings_as_errors), p);
      });
  const engine::lang::CompiledExpr expr = engine::lang::FormulaCompiler::compile(formula_text, cols, params);
  const engine::lang::CompiledSql q = params.finish(expr.sql);
  const QString pos = QString::number(row);  // our own row number, not user text

  std::shared_ptr<const DataFrame> out;
  // Without a window function the value depends on its own row alone, so the filter can sit
  // directly on the table and nothing is cached.
  if (!expr.has_window) {
    engine::QueryResult r = con.query(
        QStringLiteral("SELECT %1 AS v FROM %2 WHERE %3 = %4").arg(q.sql, table->quoted_name(), engine::POS_COL, pos),
        q.params);
    out = engine::result_to_frame(r);
  } else {
    // A column function sees the whole column: computed once per table version and formula, then looked up.
    // With UDF values in it the expression belongs to this row only.
    const QString key =
        table->name() + QChar(0) + formula_text + (used_udf ? QChar(0) + QString::number(row) : QString());
    // The zero characters in the key keep table name, formula and row from running together. A
    // formula without UDFs shares one entry for all rows; with UDFs, rows 3 and 4 get separate
    // entries.
    const std::shared_ptr<engine::TableHandle> values = column_values(con, key, table, q);
    engine::QueryResult r =
        con.query(QStringLiteral("SELECT v FROM %1 WHERE %2 = %3").arg(values->quoted_name(), engine::POS_COL, pos));
    out = engine::result_to_frame(r);
  }
  // Exactly one cell is expected; an empty result is reported as an error, so it cannot be
  // mistaken for a null value.
  if (out->row_count() != 1 || out->column_count() != 1)
    throw Error(QStringLiteral("The formula gave no value for row %1").arg(row_no));
  return out->iat(0, 0);
}

// The values of a column function over a table version, from the cache or computed and cached.
std::shared_ptr<engine::TableHandle> DataPrepC::column_values(engine::DbConnection& con, const QString& key,
                                                              const std::shared_ptr<engine::TableHandle>& table,
                                                              const engine::lang::CompiledSql& q) {
  auto& eng = Engine::instance();
  std::shared_ptr<engine::TableHandle> values;
  {
    // The lock covers the lookup only and is released before the query, so a slow formula does not
    // hold up other threads. Two threads may therefore compute the same key; the later insert
    // replaces the earlier one, and each thread still returns a table it holds.
    TimedLock lock(cache_mutex_);
    if (column_cache_.contains(key)) {
      values = column_cache_.value(key).values;
      // Moving the key to the end keeps cache_order_ sorted from least to most recently used,
      // which is the order in which entries are dropped.
      cache_order_.removeAll(key);
      cache_order_ << key;
    }
  }
  if (!values) {
    // Computes the formula for every row and stores it with the row position, so further rows of
    // the same column need just a lookup by position.
    values = eng.create_table_as(con, eng.new_table_name(QStringLiteral("dp_eval")),
                                 QStringLiteral("SELECT %1, %2, %3 AS v FROM %4 ORDER BY %2")
                                     .arg(engine::LABEL_COL, engine::POS_COL, q.sql, table->quoted_name()),
                                 q.params);
    TimedLock lock(cache_mutex_);
    // The entry holds the source table as well as the values, which keeps that table handle alive
    // for as long as the entry stays.
    column_cache_.insert(key, CachedColumn{table, values});
    // Another thread may have added this key meanwhile. A second copy in the order list would
    // count twice towards the limit and could drop the entry while it is still recent. A dropped
    // table remains usable by callers that hold its shared pointer.
    cache_order_.removeAll(key);
    cache_order_ << key;
    while (cache_order_.size() > COLUMN_FUNCTION_CACHE_SIZE) column_cache_.remove(cache_order_.takeFirst());
  }
  return values;
}

std::shared_ptr<const DataFrame> DataPrepC::sample(std::shared_ptr<const DataFrame> df, const QString& sampling_method,
                                                   std::optional<qint64> sample_size) {
  if (!df) throw InvalidInputError(QStringLiteral("No data to sample"));
  const auto technique = SamplingTechnique_try_from_string(sampling_method);
  if (!technique) throw InvalidInputError(QStringLiteral("Unknown sampling method '%1'").arg(sampling_method));
  // Returns the same frame, not a copy, and comes before the size check, so no sample size is
  // needed for All.
  if (technique == SamplingTechnique::ALL) return df;
  if (!sample_size || *sample_size < 1) throw InvalidInputError(QStringLiteral("Sample size must be at least 1"));
  // Asking for 500 rows of a frame with 120 gives n = 120. An empty frame gives 0, which is not an
  // error.
  const qint64 n = std::min(*sample_size, df->row_count());
  if (technique == SamplingTechnique::TOP) return df->head(n);
  if (technique == SamplingTechnique::BOTTOM) return df->tail(n);
  return df->take_rows(engine::FileReader::random_positions(df->row_count(), n));
}

// Code and snippet steps run in Python and SQL steps through UserSql, each returning directly. The
// remaining step types reach the engine's step runner, the one path here that sets step_params.
StepRunOutput DataPrepC::run_step(std::shared_ptr<const DataFrame> df, const Step& step) {
  if (!df) throw InvalidInputError(QStringLiteral("No data to run the step on"));
  switch (step.step_type) {
    case StepType::RUN_CODE:
    case StepType::RUN_SNIPPET: {
      // A value that is not a frame is the code tab's answer here; None fails as it does for a step.
      PythonStepResult r = PythonSteps::run_code(df, step);
      if (r.returned_none) throw InvalidInputError(QStringLiteral("The function returned None; return a data frame"));
      StepRunOutput out;
      out.df = r.df;
      // Carries the answer when the code gave something other than a frame, so a caller should
      // look at this as well as df.
      out.value_text = r.value_text;
      out.console_output = r.console_output;
      return out;
    }
    case StepType::RUN_SQL: {
      StepRunOutput out;
      out.df = engine::UserSql::run(
          *df, step.step_params.value_or(StepParam::TABLE_NAME, QString()).toString(),
          engine::UserSql::decode_code_block(step.step_params.value_or(StepParam::CODE_BLOCK, QString())));
      return out;
    }
    default:
      break;
  }
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *df);
  // The result goes under a newly generated table name, so repeated runs do not compete for one
  // name.
  auto next = engine::StepRunner::run_step(con, table, step, eng.new_table_name(QStringLiteral("dp_step")));
  StepRunOutput out;
  // The runner may hand back changed parameters; the step itself is const here, so they travel in
  // the output.
  out.step_params = std::move(next.step_params);
  out.df = DataFrame::from_table(next.table);
  return out;
}

StepRunOutput DataPrepC::run_step(std::shared_ptr<const DataFrame> df, Step& step) {
  // std::as_const selects the overload taking a const step; without it this method would call
  // itself without end.
  StepRunOutput out = run_step(std::move(df), std::as_const(step));
  // Running a step through this overload can change it: parameters returned by the runner replace
  // its own. If none came back, the step stays as it was.
  if (out.step_params) step.step_params = *out.step_params;
  return out;
}

QString DataPrepC::get_udf_code(const QString& name) { return UdfStore::get_udf_code(name); }
QString DataPrepC::validate_udf(const QString& code) { return UdfStore::validate_udf(code); }
OPResult DataPrepC::save_udf(const QString& name, const QString& code) { return UdfStore::save_udf(name, code); }
bool DataPrepC::delete_udf(const QString& name) { return UdfStore::delete_udf(name); }
void DataPrepC::write_help_page() { engine::lang::FunctionCatalogue::write_help_page(); }

QString DataPrepC::get_snippet_params_assigner(const Step& step, const SnippetMeta& snippet_meta, int indent_count,
                                               bool space_around_equals, bool add_comma_to_end) {
  return SnippetHelper::get_snippet_params_assigner(step, snippet_meta, indent_count, space_around_equals,
                                                    add_comma_to_end);
}

}  // namespace tavrixcore
