#include "tavrixcore/engine/lang/formula_compiler.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang {

CompiledExpr FormulaCompiler::compile(const QString& formula, const ColumnMetaList& columns, SqlParams& params) {
  if (formula.trimmed().isEmpty()) throw FormulaError("SyntaxError", QStringLiteral("Empty formula"), 0);
  ExprCompiler c(ExprCompiler::Mode::Formula, columns, params);
  return c.compile(c.parse(formula));
}

CompiledSql FormulaCompiler::compile(const QString& formula, const ColumnMetaList& columns) {
  SqlParams params;
  const CompiledExpr e = compile(formula, columns, params);
  return params.finish(e.sql);
}

}  // namespace tavrixcore::engine::lang
