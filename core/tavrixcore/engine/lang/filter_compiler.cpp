#include "tavrixcore/engine/lang/filter_compiler.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang {

QString FilterCompiler::compile(const QString& expression, const ColumnMetaList& columns, SqlParams& params) {
  if (expression.trimmed().isEmpty()) throw FilterError("SyntaxError", QStringLiteral("Empty filter expression"), 0);
  ExprCompiler c(ExprCompiler::Mode::Filter, columns, params);
  return c.where_predicate(c.parse(expression));
}

CompiledSql FilterCompiler::compile(const QString& expression, const ColumnMetaList& columns) {
  SqlParams params;
  const QString sql = compile(expression, columns, params);
  return params.finish(sql);
}

}  // namespace tavrixcore::engine::lang
