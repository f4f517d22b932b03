/*
 * Runs one ExprCompiler in filter mode to turn a filter text into a SQL predicate. The overload
 * without SqlParams creates its own, then finishes them with the SQL into a CompiledSql that
 * carries the notes.
 */
#include "tavrixcore/engine/lang/filter_compiler.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang {

QString FilterCompiler::compile(const QString& expression, const ColumnMetaList& columns, SqlParams& params,
                                CompileInfo* info) {
  if (expression.trimmed().isEmpty()) throw FilterError("SyntaxError", QStringLiteral("Empty filter expression"), 0);
  ExprCompiler c(ExprCompiler::Mode::Filter, columns, params);
  // What the caller's `info` holds on entry steers the compile as hints; the same object is
  // overwritten with the findings once the SQL exists.
  if (info) c.set_hints(*info);
  const QString sql = c.where_predicate(c.parse(expression));
  if (info) *info = c.info();
  return sql;
}

CompiledSql FilterCompiler::compile(const QString& expression, const ColumnMetaList& columns) {
  SqlParams params;
  CompileInfo info;
  const QString sql = compile(expression, columns, params, &info);
  CompiledSql out = params.finish(sql);
  out.notes = info.notes;
  return out;
}

}  // namespace tavrixcore::engine::lang
