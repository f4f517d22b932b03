/*
 * Compiles the steps whose work is done by Python and hands their results back to the engine. A
 * code, snippet or polynomial step turns the previous table into a frame, sends it through
 * PythonBridge and stages the frame that comes back. A formula with UDF calls goes a longer way:
 * its calls are computed in passes, one new column per call, and the remaining expression is then
 * compiled to SQL over the table that holds those columns. The compilers are registered during
 * static initialisation, while run_code, interpolate and code_of can also be called directly.
 */
#include "tavrixcore/python/python_steps.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore {

namespace {

// Parameters go out as an array of [name, tagged value] pairs because a QJsonObject would sort its
// keys. An OrderedMap holding b, a is sent as b, a; a QVariantMap is already sorted and is sent as
// a, b. An unset parameter gives an empty array, and a value that is not a map is refused.
QJsonArray snippet_params(const Step& step) {
  QJsonArray out;
  const QVariant raw = step.step_params.value_or(StepParam::SNIPPET_PARAMS, QVariant());
  if (raw.typeId() == qMetaTypeId<OrderedMap>()) {
    for (const auto& e : raw.value<OrderedMap>()) out.append(QJsonArray{e.first, PythonBridge::tag(e.second)});
  } else if (raw.typeId() == QMetaType::QVariantMap) {
    const QVariantMap m = raw.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) out.append(QJsonArray{it.key(), PythonBridge::tag(it.value())});
  } else if (raw.isValid() && !raw.isNull()) {
    throw InvalidInputError(QStringLiteral("SNIPPET_PARAMS must map parameter names to values"));
  }
  return out;
}

// A frame from Python as the step's new rows (its labels kept, rows in order), stored once. Its exact decimals
// keep the types of the step's columns of the same names where their values fit them.
engine::CompiledStep frame_as_step(engine::StepInput& in, const std::shared_ptr<const DataFrame>& df) {
  // Column name to exact decimal type. Columns without such a type are left out, and without a
  // previous table the map stays empty.
  QHash<QString, QString> decimals;
  if (in.prev_handle)
    for (const auto& c : in.prev_handle->columns())
      if (!c.decimal.isEmpty()) decimals.insert(c.name, c.decimal);
  engine::CompiledStep out;
  out.staged = engine::Engine::instance().stage_frame(in.con, *df, decimals);
  return out;
}

std::shared_ptr<const DataFrame> prev_frame(engine::StepInput& in) {
  if (!in.prev_handle) throw Error(QStringLiteral("The step has no data to run on"));
  if (in.prev_handle->row_count() >= 0) return DataFrame::from_table(in.prev_handle);
  // A view of unknown length: stored first, in its row order.
  auto& eng = engine::Engine::instance();
  return DataFrame::from_table(eng.create_table_as(
      in.con, eng.new_table_name(QStringLiteral("code_in")),
      QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(in.prev_handle->quoted_name(), engine::POS_COL)));
}

engine::CompiledStep compile_code(engine::StepInput& in, const Step& step) {
  PythonStepResult r = PythonSteps::run_code(prev_frame(in), step);
  // A None result also leaves r.df null, so it is tested first to get its own message.
  if (r.returned_none) throw InvalidInputError(QStringLiteral("The function returned None; return a data frame"));
  if (!r.df)
    throw InvalidInputError(
        QStringLiteral("The function returned a value, not a data frame: %1").arg(r.value_text.left(200)));
  return frame_as_step(in, r.df);
}

// Spaces around the name and its case do not matter: " Polynomial " counts too. The registration
// below uses the same test.
bool is_polynomial(const Step& step) {
  return step.step_params.value_or(StepParam::HANDLE_MISSING_TECHNIQUE, QString()).toString().trimmed().toLower() ==
         QLatin1String("polynomial");
}

engine::CompiledStep compile_handle_missing(engine::StepInput& in, const Step& step) {
  // The other techniques need no Python and go to the built-in compiler.
  if (!is_polynomial(step)) return engine::StepCompiler::builtin(StepType::HANDLE_MISSING)(in, step);
  // An empty list is passed on as it is; interpolate takes it to mean all numeric columns.
  const QStringList cols = step.step_params.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList();
  return frame_as_step(in, PythonSteps::interpolate(prev_frame(in), cols));
}

// A text search on the formula, done before any parsing: "udf_tax (price)" matches, while
// "UDF_tax" without a parenthesis does not.
bool has_udf_call(const Step& step) {
  static const QRegularExpression re(QStringLiteral(R"(UDF_[A-Za-z0-9_]+\s*\()"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(step.step_params.value_or(StepParam::FORMULA_EXPRESSION, QString()).toString()).hasMatch();
}

// One UDF call whose arguments are ready: their SQL, and the column of its values (udf_col(id)).
struct UdfCall {
  // The call's place in the order in which the compiler meets the calls, counted from 0. It names
  // the call's column, so each pass over the formula must give the same call the same number.
  int id;
  QString function;
  QStringList args;
};

QString udf_col(int k) { return QStringLiteral("__tvx_udf_%1").arg(k); }

// The table `cur` with the values of one call as a new column: Python computes them row by row.
engine::TableHandlePtr with_udf_column(engine::StepInput& in, const engine::TableHandlePtr& cur, const UdfCall& c,
                                       const engine::lang::SqlParams& params, const QStringList& sources) {
  using namespace engine::lang;
  auto& eng = engine::Engine::instance();
  // The arguments are renamed a0, a1, ... after the label and position columns, so a call with the
  // arguments x + 1 and y selects them as a0 and a1.
  QStringList select{engine::LABEL_COL, engine::POS_COL};
  for (int i = 0; i < c.args.size(); ++i) select << QStringLiteral("%1 AS a%2").arg(c.args[i]).arg(i);
  // The argument SQL was built together with params in the same compile pass, so the query has to
  // be finished with that object and not a fresh one.
  const CompiledSql q = params.finish(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                          .arg(select.join(QStringLiteral(", ")), cur->quoted_name(), engine::POS_COL));
  auto args = eng.create_table_as(in.con, eng.new_table_name(QStringLiteral("udf_args")), q.sql, q.params);
  BridgeResult br = PythonBridge::run(QStringLiteral("udf_column"),
                                      QJsonObject{{QStringLiteral("sources"), QJsonArray::fromStringList(sources)},
                                                  {QStringLiteral("function"), c.function},
                                                  {QStringLiteral("warnings_as_errors"), false}},
                                      {DataFrame::from_table(args)});
  // Without a frame there is nothing to join, so the step fails here instead of going on without
  // the column.
  if (br.frames.empty()) throw Error(QStringLiteral("%1 gave no values").arg(c.function));
  auto values = eng.table_of(in.con, *br.frames.front());
  // Values are matched to rows by position. This is an inner join, so a row keeps its place only
  // if Python returned a value for its position.
  return eng.create_table_as(
      in.con, eng.new_table_name(QStringLiteral("udf")),
      QStringLiteral("SELECT c.*, v.result AS %1 FROM %2 c JOIN %3 v ON c.%4 = v.%4 "
                     "ORDER BY c.%4")
          .arg(engine::quote_identifier(udf_col(c.id)), cur->quoted_name(), values->quoted_name(), engine::POS_COL));
}

// A formula with UDF calls: the arguments of the innermost calls are computed in SQL, Python computes each
// call's column row by row, and the call is replaced by that column; then the rest compiles as usual.
engine::CompiledStep compile_formula(engine::StepInput& in, const Step& step) {
  using namespace engine::lang;
  if (!has_udf_call(step)) return engine::StepCompiler::builtin(StepType::RUN_FORMULA)(in, step);
  // The UDF sources are code carried by the step, so the check comes before anything is sent to
  // Python.
  if (!step.trusted) throw Error(PythonSteps::untrusted_message());
  if (!in.prev_handle) throw Error(QStringLiteral("The step has no data to run on"));
  const QString formula = step.step_params.value_or(StepParam::FORMULA_EXPRESSION, QString()).toString();
  const QString new_column = step.step_params.value_or(StepParam::NEW_COLUMN_NAME, QString()).toString();
  const QStringList sources = step.step_params.value_or(StepParam::UDF_DEF_CODE_LIST, QStringList()).toStringList();
  // Describes the original columns alone. The added UDF columns are never listed here; the hooks
  // below return their names as ready SQL.
  const ColumnMetaList columns = lang_columns(in.prev_handle->columns());

  // Replaced after each call by a table with one more column, so later calls can read the results
  // of earlier ones.
  engine::TableHandlePtr cur = in.prev_handle;
  QSet<int> done;
  // Each pass compiles the whole formula and runs the calls whose arguments are complete. For
  // UDF_A(UDF_B(x)), B is number 0 and A number 1: the first pass finds B ready and A waiting for
  // column 0, the second runs A, and the third finds nothing ready and ends the loop.
  for (;;) {
    QList<UdfCall> ready;
    QStringList pending;
    SqlParams params;
    int next = 0;
    {
      // The hook receives arguments that are already compiled, so an inner call is numbered before
      // the call around it. The block ends the hook's scope before the ready calls are run.
      UdfHookScope scope([&](const QString& name, const QList<CompiledExpr>& args, SqlParams&) {
        const int id = next++;
        if (!done.contains(id)) {
          QStringList sql;
          bool nested = false;
          for (const CompiledExpr& a : args) {
            sql << a.sql;
            // An argument that names the column of a call not yet computed makes this call wait
            // for a later pass.
            for (const QString& p : pending) nested = nested || a.sql.contains(engine::quote_identifier(p));
          }
          if (!nested) ready << UdfCall{id, name.toLower(), sql};
          // A ready call is listed as well, because its column does not exist until this pass has
          // been compiled.
          pending << udf_col(id);
        }
        CompiledExpr e;
        // Done or not, the call is replaced by its column name, which lets the rest of the formula
        // compile in each pass.
        e.sql = engine::quote_identifier(udf_col(id));
        return e;
      });
      FormulaCompiler::compile(formula, columns, params);
    }
    if (ready.isEmpty()) break;
    for (const UdfCall& c : ready) {
      cur = with_udf_column(in, cur, c, params, sources);
      done << c.id;
    }
  }
  // Numbering starts again at 0 and must meet the calls in the same order as the passes above, or
  // the formula would read another call's column.
  int next = 0;
  UdfHookScope scope([&](const QString&, const QList<CompiledExpr>&, SqlParams&) {
    CompiledExpr e;
    e.sql = engine::quote_identifier(udf_col(next++));
    return e;
  });
  // The hook must still be in scope here, since this compiles the formula once more, now over the
  // table that has all the UDF columns.
  const CompiledSql c = StepQueries::run_formula(StepTable{cur->name(), columns}, new_column, formula);
  engine::CompiledStep out;
  out.sql = c.sql;
  out.params = c.params;
  out.renumber = c.renumber;
  out.new_labels = c.new_labels;
  out.in_order = !c.renumber;
  // The SQL reads from cur, so its handle travels with the compiled step.
  out.tables.push_back(cur);
  return out;
}

// The value itself is not used; initialising it performs the registration. Code and snippet steps
// share one compiler, and the last two entries carry the condition under which Python is needed.
[[maybe_unused]] const bool registered = [] {
  const auto always = [](const Step&) { return true; };
  engine::StepCompiler::register_compiler(StepType::RUN_CODE, compile_code, always);
  engine::StepCompiler::register_compiler(StepType::RUN_SNIPPET, compile_code, always);
  engine::StepCompiler::register_compiler(StepType::HANDLE_MISSING, compile_handle_missing, is_polynomial);
  engine::StepCompiler::register_compiler(StepType::RUN_FORMULA, compile_formula, has_udf_call);
  return true;
}();

}  // namespace

QString PythonSteps::untrusted_message() {
  return QStringLiteral("This step runs code that came from outside this installation and has not been allowed");
}

QString PythonSteps::code_of(const Step& step) {
  const QString block = step.step_params.value_or(StepParam::CODE_BLOCK, QString()).toString();
  QString code = block;
  // A step that does not say otherwise is taken as Base64. Decoding stops at the first invalid
  // character, so damaged code is reported and not run in part.
  if (step.step_params.value_or(StepParam::CODE_BLOCK_IS_ENCODED, true).toBool() && !block.isEmpty()) {
    const auto decoded = QByteArray::fromBase64Encoding(block.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw InvalidInputError(QStringLiteral("The step's code is not valid Base64"));
    code = QString::fromUtf8(*decoded);
  }
  // Code in the step wins over the file. Blank code falls back to SNIPPET_PATH for a snippet
  // alone; a RUN_CODE step gets the blank text back.
  if (!code.trimmed().isEmpty() || step.step_type != StepType::RUN_SNIPPET) return code;
  QString path = step.step_params.value_or(StepParam::SNIPPET_PATH, QString()).toString();
  // A shared step names its file from the home folder ("~/..."), the one the core uses.
  if (path.startsWith(QLatin1String("~/")) || path == QLatin1String("~")) path = CorePaths::home() + path.mid(1);
  if (path.isEmpty()) return {};
  QFile f(QDir::fromNativeSeparators(path));
  if (!f.open(QIODevice::ReadOnly))
    throw InvalidInputError(QStringLiteral("Could not read the snippet %1: %2").arg(path, f.errorString()));
  return QString::fromUtf8(f.readAll());
}

// The checks run in order: data, trust, then code. An untrusted snippet is therefore refused
// before code_of opens its file.
PythonStepResult PythonSteps::run_code(std::shared_ptr<const DataFrame> df, const Step& step) {
  if (!df) throw InvalidInputError(QStringLiteral("No data to run the step on"));
  if (!step.trusted) throw Error(untrusted_message());
  const QString code = code_of(step);
  if (code.trimmed().isEmpty()) throw InvalidInputError(QStringLiteral("The step has no code"));
  BridgeResult br;
  if (step.step_type == StepType::RUN_CODE) {
    // A code step calls a function by name, so one must be found in the text; a snippet is sent
    // with its parameters instead.
    const QString entry = Step::get_method_name_in_code(code);
    if (entry.isEmpty()) throw InvalidInputError(QStringLiteral("The code defines no public function to call"));
    br = PythonBridge::run(QStringLiteral("run_code"),
                           QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("entry"), entry}}, {df});
  } else if (step.step_type == StepType::RUN_SNIPPET) {
    br = PythonBridge::run(
        QStringLiteral("run_snippet"),
        QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("params"), snippet_params(step)}}, {df});
  } else {
    throw InvalidInputError(QStringLiteral("%1 does not run Python code").arg(to_string(step.step_type)));
  }
  PythonStepResult out;
  out.console_output = br.console_output;
  const QString kind = br.result.value(QStringLiteral("kind")).toString();
  // Both the kind and an actual frame are required. Whatever is neither a frame nor None ends up
  // as text, which compile_code shows in its error message.
  if (kind == QLatin1String("frame") && !br.frames.empty())
    out.df = br.frames.front();
  else if (kind == QLatin1String("none"))
    out.returned_none = true;
  else
    out.value_text = br.result.value(QStringLiteral("value_text")).toString();
  return out;
}

std::shared_ptr<const DataFrame> PythonSteps::interpolate(std::shared_ptr<const DataFrame> df,
                                                          const QStringList& columns) {
  if (!df) throw InvalidInputError(QStringLiteral("No data to run the step on"));
  QStringList cols;
  // Names are checked before Python is called, so a missing or non-numeric column is reported by
  // name.
  for (const QString& c : columns) {
    const int i = df->column_index(c);
    if (i < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(c));
    if (!value_type_of(*df, i).is_number())
      throw InvalidInputError(QStringLiteral("Column '%1' is not numeric; polynomial needs numbers").arg(c));
    cols << c;
  }
  // Tests the caller's list, not cols. With no numeric column in the frame, the list sent to
  // Python is empty.
  if (columns.isEmpty())
    for (int i = 0; i < df->column_count(); ++i)
      if (value_type_of(*df, i).is_number()) cols << df->column_name(i);
  BridgeResult br = PythonBridge::run(QStringLiteral("interpolate"),
                                      QJsonObject{{QStringLiteral("columns"), QJsonArray::fromStringList(cols)},
                                                  {QStringLiteral("method"), QStringLiteral("polynomial")},
                                                  {QStringLiteral("order"), 2}},
                                      {df});
  if (br.frames.empty()) throw Error(QStringLiteral("Interpolation gave no data"));
  return br.frames.front();
}

}  // namespace tavrixcore
