// The LOGIC functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_python.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

const QString L = "LOGIC";

// Joins any number of conditions with one SQL operator, so AND(a, b, c) becomes `(p1 AND p2 AND
// p3)`. The outer parentheses keep the group whole inside a larger expression.
Build logic(const QString& op) {
  return [op](ExprCompiler& c, const Args& a, int pos) {
    QStringList parts;
    for (const auto& x : a) parts << c.as_predicate(x, pos);
    CompiledExpr e = ex(QStringLiteral("(%1)").arg(parts.join(" " + op + " ")), LangType::Boolean, a);
    // The flag is a promise that the result is TRUE or FALSE and holds as long as as_predicate
    // leaves no NULL. Joining the raw x.sql instead would break it, because TRUE AND NULL is NULL.
    e.nonnull = true;
    return e;
  };
}

// Takes the uncompiled nodes, so that compare_nodes can look at both sides before either has a
// fixed type. The operator keeps its formula spelling, "==" and not "=".
BuildNodes cmp(const QString& op) {
  return [op](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
    return c.compare_nodes(op, n[0], n[1], pos);
  };
}

// op: " & " or " | ".
PyForm py_logic(const QString& op) {
  // Python's `and` and `or` cannot combine two Series, so the elementwise operators are used. They
  // bind tighter than comparisons, which means pred has to return an operand that is complete in
  // itself.
  return [op](PyGen& g, const PyArgs& a) {
    QStringList p;
    for (const auto& x : a) p << g.pred(x);
    return g.boolean("(" + p.join(op) + ")", false);
  };
}

PyFormNodes py_cmp(const QString& op) {
  return [op](PyGen& g, const std::vector<ExprNodePtr>& n) { return g.compare_nodes(op, n[0], n[1]); };
}

PyVal py_if(PyGen& g, const PyArgs& a) {
  PyVal t, e;
  // unify returns the common type and fills t and e with the two branches converted to it. out
  // still lacks its own code, which the next line sets.
  PyVal out = g.unify(a[1], a[2], &t, &e);
  // where() keeps t on rows whose condition is true and takes e on the rest. Both branches are
  // computed for the whole column.
  out.code = QStringLiteral("%1.where(%2, %3)").arg(t.code, g.pred(a[0]), e.code);
  return out;
}

PyVal py_ifblank(PyGen& g, const PyArgs& a) {
  PyVal v, r;
  PyVal out = g.unify(a[0], a[1], &v, &r);
  // mask() is the reverse of where(): it replaces the rows that pass the test. The test reads the
  // original a[0] and not the converted v, so the conversion has no say in what counts as missing.
  out.code = QStringLiteral("%1.mask(%2, %3)").arg(v.code, g.missing(a[0]), r.code);
  return out;
}

PyVal py_between(PyGen& g, const std::vector<ExprNodePtr>& n) {
  const PyVal lo = g.compare_nodes(">=", n[0], n[1]);
  const PyVal hi = g.compare_nodes("<=", n[0], n[2]);
  // Both operands come finished from compare_nodes, so their window flags are combined by hand. A
  // whole-column value in either bound marks the whole test.
  return g.boolean(QStringLiteral("(%1 & %2)").arg(lo.code, hi.code), lo.window || hi.window);
}

PyVal py_in(PyGen& g, const std::vector<ExprNodePtr>& n) {
  QStringList p;
  bool window = false;
  // Index 0 is the value itself; the choices start at 1.
  for (size_t i = 1; i < n.size(); ++i) {
    const PyVal e = g.compare_nodes("==", n[0], n[i]);
    p << e.code;
    window = window || e.window;
  }
  // Comparing a missing value can give a missing result. fillna(False) makes it "not in the list",
  // and astype(bool) leaves a plain boolean column, matching the coalesce in the SQL.
  return g.boolean("(" + p.join(" | ") + ").fillna(False).astype(bool)", window);
}

// Choices and the logical operators as functions.
void add_choices(Entries& e) {
  e.add(
      "IF", L, "Any", "then when condition holds, else otherwise. Example: IF(col[qty] > 10, 'bulk', 'single')",
      {P("!condition", "Boolean", "condition"), P("!then", "Any", "value when true"),
       P("!else", "Any", "value when false")},
      [](ExprCompiler& c, const Args& a, int pos) {
        QString t, e;
        CompiledExpr r = unify(c, a[1], a[2], "IF", pos, &t, &e);
        // A CASE takes ELSE unless its condition is TRUE, so a row whose condition does not hold
        // for lack of a value gets the else branch.
        r.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.as_predicate(a[0], pos), t, e);
        // The condition takes no part in unify, so its flag is added here. IF(COL_MEAN(col[x]) >
        // 3, 1, 2) is a window expression although both branches are plain numbers.
        for (const auto& x : a) r.has_window = r.has_window || x.has_window;
        return r;
      },
      py_if);
  e.add("AND", L, "Boolean", "True when every condition holds. Example: AND(col[a] > 1, col[b] < 2)",
        {P("*!conditions", "Boolean", "conditions")}, logic("AND"), py_logic(" & "));
  e.add("OR", L, "Boolean", "True when any condition holds. Example: OR(col[a] > 1, col[b] < 2)",
        {P("*!conditions", "Boolean", "conditions")}, logic("OR"), py_logic(" | "));
  e.add(
      "NOT", L, "Boolean", "The opposite of a condition. Example: NOT(col[active])",
      {P("!condition", "Boolean", "condition")},
      [](ExprCompiler& c, const Args& a, int pos) {
        CompiledExpr e = ex(QStringLiteral("(NOT %1)").arg(c.as_predicate(a[0], pos)), LangType::Boolean, a);
        // This relies on as_predicate giving no NULL, since NOT NULL is NULL again in SQL.
        e.nonnull = true;
        return e;
      },
      [](PyGen& g, const PyArgs& a) { return g.boolean(QStringLiteral("(~%1)").arg(g.pred(a[0])), false); });
  e.add(
      "ISBLANK", L, "Boolean", "True for an empty value. Example: ISBLANK(col[email])", {P("!value", "Any", "value")},
      [](ExprCompiler& c, const Args& a, int) {
        CompiledExpr e = ex(c.missing_test(a[0]), LangType::Boolean, a);
        // A test for missing values answers TRUE or FALSE even on an empty value, so no caller has
        // to guard the result.
        e.nonnull = true;
        return e;
      },
      [](PyGen& g, const PyArgs& a) { return g.boolean(g.missing(a[0]), false); });
  e.add(
      "IFBLANK", L, "Any", "replacement when value is empty, else value. Example: IFBLANK(col[city], 'unknown')",
      {P("!value", "Any", "value"), P("!replacement", "Any", "replacement")},
      [](ExprCompiler& c, const Args& a, int pos) {
        QString v, r;
        CompiledExpr out = unify(c, a[0], a[1], "IFBLANK", pos, &v, &r);
        // The test uses the raw argument, while both results use the unified texts so that the
        // CASE has one type. When the replacement is empty as well, the result is empty.
        out.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.missing_test(a[0]), r, v);
        out.has_window = a[0].has_window || a[1].has_window;
        return out;
      },
      py_ifblank);
}

// Comparisons, where a quoted text takes the other side's type.
void add_comparisons(Entries& e) {
  e.add_nodes("EQUAL", L, "Boolean", "True when a equals b. Example: EQUAL(col[a], col[b])",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("=="), py_cmp("=="));
  e.add_nodes("GREATER", L, "Boolean", "True when a is greater than b. Example: GREATER(col[a], 10)",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp(">"), py_cmp(">"));
  e.add_nodes("LESS", L, "Boolean", "True when a is less than b. Example: LESS(col[a], 10)",
              {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("<"), py_cmp("<"));
  e.add_nodes(
      "BETWEEN", L, "Boolean", "True when low <= value <= high. Example: BETWEEN(col[age], 18, 65)",
      {P("!value", "Any", "value"), P("!low", "Any", "lowest"), P("!high", "Any", "highest")},
      [](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
        // The value is compared once with each bound, so its SQL appears twice. Each comparison
        // settles its own types, and the bounds need not share one.
        const CompiledExpr lo = c.compare_nodes(">=", n[0], n[1], pos);
        const CompiledExpr hi = c.compare_nodes("<=", n[0], n[2], pos);
        CompiledExpr e = ex(QStringLiteral("(%1 AND %2)").arg(lo.sql, hi.sql), LangType::Boolean, {lo, hi});
        e.nonnull = lo.nonnull && hi.nonnull;  // missing with a missing value, as each comparison is
        return e;
      },
      py_between);
  e.add_nodes(
      "IN", L, "Boolean", "True when value equals one of the choices. Example: IN(col[city], 'Paris', 'Rome')",
      {P("!value", "Any", "value"), P("*!choices", "Any", "choices")},
      [](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
        QStringList parts;
        Args parts_e;
        for (size_t i = 1; i < n.size(); ++i) {
          // The full expressions are collected next to their texts because ex() takes them as the
          // operands of the joined test.
          parts_e << c.compare_nodes("==", n[0], n[i], pos);
          parts << parts_e.last().sql;
        }
        // a membership test: a missing value is in no list
        CompiledExpr e =
            ex(QStringLiteral("coalesce((%1), false)").arg(parts.join(" OR ")), LangType::Boolean, parts_e);
        // The coalesce above turns a NULL comparison into false, so this holds for any input.
        // BETWEEN has no such step and passes a missing value through.
        e.nonnull = true;
        return e;
      },
      py_in);
}

}  // namespace

void add_logic(Entries& e) {
  add_choices(e);
  add_comparisons(e);
}

}  // namespace tavrixcore::engine::lang::catalogue
