/*
 * Compiles a formula text to a DuckDB expression through ExprCompiler in formula mode, and can
 * wrap it into a query for one row's value. The overloads without SqlParams create their own and
 * finish them with the SQL. Separately, a thread-local pointer names the UDF hook in force, which
 * scopes set and restore in stack order.
 */
#include "tavrixcore/engine/lang/formula_compiler.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/sql_text.h"

namespace tavrixcore::engine::lang {

namespace {
thread_local const UdfCallHook* t_udf_hook = nullptr;
}

// The pointer refers to this scope's own member, so scopes must end on the thread that made them,
// in reverse order.
UdfHookScope::UdfHookScope(UdfCallHook hook) : hook_(std::move(hook)), previous_(t_udf_hook) { t_udf_hook = &hook_; }
UdfHookScope::~UdfHookScope() { t_udf_hook = previous_; }
const UdfCallHook* UdfHookScope::current() { return t_udf_hook; }

CompiledExpr FormulaCompiler::compile(const QString& formula, const ColumnMetaList& columns, SqlParams& params,
                                      CompileInfo* info) {
  if (formula.trimmed().isEmpty()) throw FormulaError("SyntaxError", QStringLiteral("Empty formula"), 0);
  ExprCompiler c(ExprCompiler::Mode::Formula, columns, params);
  if (info) c.set_hints(*info);
  CompiledExpr e = c.compile(c.parse(formula));
  if (info) *info = c.info();
  return e;
}

CompiledSql FormulaCompiler::compile(const QString& formula, const ColumnMetaList& columns) {
  SqlParams params;
  CompileInfo info;
  const CompiledExpr e = compile(formula, columns, params, &info);
  CompiledSql out = params.finish(e.sql);
  out.notes = info.notes;
  return out;
}

CompiledSql FormulaCompiler::value_at(const QString& formula, const ColumnMetaList& columns, const QString& table,
                                      qint64 row) {
  SqlParams params;
  const CompiledExpr e = compile(formula, columns, params);
  const QString at = params.add(QVariant::fromValue<qint64>(row), "BIGINT");
  // SQL evaluates windows after WHERE, so a row filter beside a window would leave it a single
  // row. For a column sum over 1, 2, 3 read at row 1, the subquery gives 6, where the flat form
  // would give 2.
  if (!e.has_window)
    return params.finish(
        QStringLiteral("SELECT %1 AS value FROM %2 WHERE \"__tvx_pos\" = %3").arg(e.sql, qid(table), at));
  return params.finish(
      QStringLiteral("SELECT value FROM (SELECT \"__tvx_pos\", %1 AS value FROM %2) WHERE \"__tvx_pos\" = %3")
          .arg(e.sql, qid(table), at));
}

}  // namespace tavrixcore::engine::lang
