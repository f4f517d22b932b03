// The LOGIC functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

Build logic(const QString& op) {
  return [op](ExprCompiler& c, const Args& a, int pos) {
    QStringList parts;
    for (const auto& x : a) parts << c.as_predicate(x, pos);
    CompiledExpr e = ex(QStringLiteral("(%1)").arg(parts.join(" " + op + " ")), LangType::Boolean, a);
    e.nonnull = true;
    return e;
  };
}

BuildNodes cmp(const QString& op) {
  return [op](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
    return c.compare_nodes(op, n[0], n[1], pos);
  };
}

}  // namespace

void add_logic(Entries& e) {
  const QString L = "LOGIC";
  e.add("IF", L, "Any", "then when condition holds, else otherwise. Example: IF(col[qty] > 10, 'bulk', 'single')",
        {P("!condition", "Boolean", "condition"), P("!then", "Any", "value when true"),
         P("!else", "Any", "value when false")},
        [](ExprCompiler& c, const Args& a, int pos) {
          QString t, e;
          CompiledExpr r = unify(c, a[1], a[2], "IF", pos, &t, &e);
          r.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.as_predicate(a[0], pos), t, e);
          for (const auto& x : a) r.has_window = r.has_window || x.has_window;
          return r;
        });
  e.add("AND", L, "Boolean", "True when every condition holds. Example: AND(col[a] > 1, col[b] < 2)",
        {P("*!conditions", "Boolean", "conditions")}, logic("AND"));
  e.add("OR", L, "Boolean", "True when any condition holds. Example: OR(col[a] > 1, col[b] < 2)",
        {P("*!conditions", "Boolean", "conditions")}, logic("OR"));
  e.add("NOT", L, "Boolean", "The opposite of a condition. Example: NOT(col[active])",
        {P("!condition", "Boolean", "condition")}, [](ExprCompiler& c, const Args& a, int pos) {
          CompiledExpr e = ex(QStringLiteral("(NOT %1)").arg(c.as_predicate(a[0], pos)), LangType::Boolean, a);
          e.nonnull = true;
          return e;
        });
  e.add("ISBLANK", L, "Boolean", "True for an empty value. Example: ISBLANK(col[email])", {P("!value", "Any", "value")},
        [](ExprCompiler& c, const Args& a, int) {
          CompiledExpr e = ex(c.missing_test(a[0]), LangType::Boolean, a);
          e.nonnull = true;
          return e;
        });
  e.add("IFBLANK", L, "Any", "replacement when value is empty, else value. Example: IFBLANK(col[city], 'unknown')",
        {P("!value", "Any", "value"), P("!replacement", "Any", "replacement")},
        [](ExprCompiler& c, const Args& a, int pos) {
          QString v, r;
          CompiledExpr out = unify(c, a[0], a[1], "IFBLANK", pos, &v, &r);
          out.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.missing_test(a[0]), r, v);
          out.has_window = a[0].has_window || a[1].has_window;
          return out;
        });
  e.add_nodes("EQUAL", L, "Boolean", "True when a equals b. Example: EQUAL(col[a], col[b])",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("=="));
  e.add_nodes("GREATER", L, "Boolean", "True when a is greater than b. Example: GREATER(col[a], 10)",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp(">"));
  e.add_nodes("LESS", L, "Boolean", "True when a is less than b. Example: LESS(col[a], 10)",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("<"));
  e.add_nodes("BETWEEN", L, "Boolean", "True when low <= value <= high. Example: BETWEEN(col[age], 18, 65)",
              {P("!value", "Any", "value"), P("!low", "Any", "lowest"), P("!high", "Any", "highest")},
              [](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
                const CompiledExpr lo = c.compare_nodes(">=", n[0], n[1], pos);
                const CompiledExpr hi = c.compare_nodes("<=", n[0], n[2], pos);
                CompiledExpr e = ex(QStringLiteral("(%1 AND %2)").arg(lo.sql, hi.sql), LangType::Boolean, {lo, hi});
                e.nonnull = true;
                return e;
              });
  e.add_nodes("IN", L, "Boolean", "True when value equals one of the choices. Example: IN(col[city], 'Paris', 'Rome')",
              {P("!value", "Any", "value"), P("*!choices", "Any", "choices")},
              [](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
                QStringList parts;
                Args parts_e;
                for (size_t i = 1; i < n.size(); ++i) {
                  parts_e << c.compare_nodes("==", n[0], n[i], pos);
                  parts << parts_e.last().sql;
                }
                CompiledExpr e = ex(QStringLiteral("(%1)").arg(parts.join(" OR ")), LangType::Boolean, parts_e);
                e.nonnull = true;
                return e;
              });
}

}  // namespace tavrixcore::engine::lang::catalogue
