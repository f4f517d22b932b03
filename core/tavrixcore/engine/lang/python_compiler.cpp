/*
 * Turns filter or formula text into a Python expression. The text is parsed by the SQL compiler,
 * whose type check records each node's type, and PyGen then writes the code from those types. The
 * SQL produced by the check is dropped; its errors and the recorded types are what count. Last,
 * finish wraps the Dask form and works out the prelude groups that prelude later emits.
 */
#include "tavrixcore/engine/lang/python_compiler.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/python_gen.h"
#include "tavrixcore/engine/lang/python_prelude.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

namespace {

QString dtype_of(LangType t) {
  switch (t) {
    case LangType::Integer:
      return QStringLiteral("Int64");
    case LangType::Decimal:
      return QStringLiteral("Float64");
    case LangType::Boolean:
      return QStringLiteral("boolean");
    case LangType::Text:
      return QStringLiteral("string");
    case LangType::DateTime:
      return QStringLiteral("datetime64[ns]");
    case LangType::Timedelta:
      return QStringLiteral("timedelta64[ns]");
    default:
      return QStringLiteral("object");
  }
}

// Runs the SQL compiler's type check over the parse, recording each node's type; UDF calls pass as Any.
template <typename Compile>
NodeInfoMap type_check(ExprCompiler& c, const ExprNodePtr& root, Compile compile) {
  NodeInfoMap info;
  // c keeps a pointer to this local map while compile runs and outlives the call, so it is
  // detached again before the return.
  c.record_into(&info);
  UdfHookScope udf([](const QString&, const QList<CompiledExpr>&, SqlParams&) {
    CompiledExpr e;
    e.sql = QStringLiteral("NULL");
    e.type = LangType::Any;
    return e;
  });
  compile(root);
  c.record_into(nullptr);
  return info;
}

PyExpr finish(PyGen& g, const QString& code, LangType type, PyDialect d) {
  PyExpr out;
  if (d == PyDialect::Dask) {
    QStringList params = {QStringLiteral("df")};
    for (int i = 0; i < g.window_inputs().size(); ++i) params << QStringLiteral("_tvx_w%1").arg(i);
    // Window inputs follow the lambda as arguments and match its _tvx_w parameters by position:
    // inputs A and B give "lambda df, _tvx_w0, _tvx_w1: code, A, B". A single two-value arg call
    // keeps a "%1" inside the code from being replaced.
    QStringList args = {QStringLiteral("lambda %1: %2").arg(params.join(", "), code)};
    args << g.window_inputs();
    out.code = QStringLiteral("df.map_partitions(%1, meta=(None, \"%2\"))").arg(args.join(", "), dtype_of(type));
  } else
    out.code = code;
  // The groups the code names, each with what its helpers call.
  out.helpers = python_prelude_closure(g.helpers() + python_prelude_needs(out.code));
  return out;
}

}  // namespace

PyExpr PythonCompiler::filter(const QString& expression, const ColumnMetaList& columns, PyDialect d) {
  if (expression.trimmed().isEmpty()) throw FilterError("SyntaxError", QStringLiteral("Empty filter expression"), 0);
  // The check binds its values here and nothing reads them afterwards, as the Python code carries
  // its literals inline.
  SqlParams params;
  ExprCompiler c(ExprCompiler::Mode::Filter, columns, params);
  const ExprNodePtr root = c.parse(expression);
  const NodeInfoMap info = type_check(c, root, [&](const ExprNodePtr& n) { c.where_predicate(n); });
  PyGen g(info, columns, d);
  const PyVal v = g.gen(root);
  return finish(g, g.pred(v), LangType::Boolean, d);
}

PyExpr PythonCompiler::formula(const QString& formula, const ColumnMetaList& columns, PyDialect d) {
  if (formula.trimmed().isEmpty()) throw FormulaError("SyntaxError", QStringLiteral("Empty formula"), 0);
  SqlParams params;
  ExprCompiler c(ExprCompiler::Mode::Formula, columns, params);
  const ExprNodePtr root = c.parse(formula);
  const NodeInfoMap info = type_check(c, root, [&](const ExprNodePtr& n) { c.compile(n); });
  PyGen g(info, columns, d);
  // Must come before gen, because compare picks the form of == and != while the code is being
  // written.
  g.set_formula(true);
  const PyVal v = g.gen(root);
  return finish(g, v.code, v.type, d);
}

QString PythonCompiler::prelude(const QStringList& helpers) {
  const QStringList groups = python_prelude_closure(helpers);
  QString out;
  // Walking the sections instead of the groups keeps emission order and writes each section once,
  // however often it is named.
  for (const auto& s : python_prelude_sections())
    if (s.first == "base" || groups.contains(s.first)) out += s.second + QLatin1Char('\n');
  return out;
}

}  // namespace tavrixcore::engine::lang
