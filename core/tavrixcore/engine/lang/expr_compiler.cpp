/*
 * Parses the text of a filter or formula into a node tree and walks that tree to build DuckDB SQL,
 * throwing an error with a position where an operand does not suit. Each node's CompiledExpr tells
 * its parent the type, nullability, window use and decimal width, from which the parent chooses
 * casts and coalesces. Decimals stay exact while their digits fit in 38 and otherwise go to
 * doubles; notes and flags about this gather in the compiler until info() reports them. The mode
 * decides what a missing value does in a comparison, and where_ctx_ marks places where null may
 * stand for false.
 */
#include "tavrixcore/engine/lang/expr_compiler.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/exact_number.h"
#include "tavrixcore/engine/lang/expr_parser.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/sql_forms.h"
#include "tavrixcore/engine/lang/sql_text.h"

namespace tavrixcore::engine::lang {

using Kind = ExprNode::Kind;

namespace {

QStringList names_of(const ColumnMetaList& columns) {
  QStringList out;
  for (const auto& c : columns) out << c.name;
  return out;
}

// An unknown word gives nullopt and leaves the error to _literal_for(), which knows the position
// and the other side.
std::optional<bool> parse_bool_text(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == "true" || t == "yes" || t == "t" || t == "y" || t == "1") return true;
  if (t == "false" || t == "no" || t == "f" || t == "n" || t == "0") return false;
  return std::nullopt;
}

// Operands of these types pass the type checks, since their real type is unknown or they hold no
// value.
bool is_loose(LangType t) { return t == LangType::Null || t == LangType::Any; }

}  // namespace

ExprCompiler::ExprCompiler(Mode mode, const ColumnMetaList& columns, SqlParams& params)
    : mode_(mode), columns_(columns), params_(params) {}

// Throws in either branch, so callers rely on it not coming back and the switches return nothing
// after it. The expression attached to the error is the text last given to parse().
void ExprCompiler::fail(const QString& type_name, const QString& msg, int pos) const {
  if (mode_ == Mode::Filter) {
    FilterError e(type_name, msg, pos);
    e.set_expression(text_);
    throw e;
  }
  FormulaError e(type_name, msg, pos);
  e.set_expression(text_);
  throw e;
}

ExprNodePtr ExprCompiler::parse(const QString& text) const {
  // Kept before parsing starts, since fail() attaches it to errors raised here and later, while
  // the tree is compiled.
  text_ = text;
  auto failer = [this](const QString& t, const QString& m, int p) { fail(t, m, p); };
  return ExprParser(text, names_of(columns_), mode_ == Mode::Formula, failer).parse();
}

// Gives SQL that is true or false but not null: a Boolean that might be null is wrapped in
// coalesce, a value of unknown type is cast first, and BLANK counts as false.
QString ExprCompiler::as_predicate(const CompiledExpr& e, int pos) const {
  switch (e.type) {
    case LangType::Boolean:
      return e.nonnull ? e.sql : QStringLiteral("coalesce(%1, false)").arg(e.sql);
    case LangType::Any:
      return QStringLiteral("coalesce(CAST(%1 AS BOOLEAN), false)").arg(e.sql);
    case LangType::Null:
      return QStringLiteral("false");
    default:
      fail("TypeError",
           QStringLiteral("Expected a condition (True or False) at %1, not %2").arg(pos).arg(to_string(e.type)), pos);
  }
}

QString ExprCompiler::predicate(const ExprNodePtr& node) { return as_predicate(compile(node), node->pos); }

// Serves a WHERE clause, where null drops a row just as false does, so a Boolean result is
// returned without coalesce. The flag has to be set right before compile(), because the first node
// visited uses it up.
QString ExprCompiler::where_predicate(const ExprNodePtr& node) {
  where_ctx_ = true;
  const CompiledExpr e = compile(node);
  where_ctx_ = false;
  return e.type == LangType::Boolean ? e.sql : as_predicate(e, node->pos);
}

QString ExprCompiler::text_form(const CompiledExpr& e) const {
  // an exact decimal's text holds every digit
  if (e.exact_width > 0) return QStringLiteral("CAST(%1 AS VARCHAR)").arg(e.sql);
  return text_form_sql(e.sql, e.type);
}

QString ExprCompiler::missing_test(const CompiledExpr& e) const {
  // a filter's BLANK holds NaN too, as the filter dialogs read it; in a formula NaN is a value
  if (e.may_nan && mode_ == Mode::Filter) return QStringLiteral("(%1 IS NULL OR isnan(%1))").arg(e.sql);
  return missing_sql(e.sql, e.type);
}

// Recursion goes through here and not straight to _compile(), so that info_, when set, gets an
// entry for the node.
CompiledExpr ExprCompiler::compile(const ExprNodePtr& n) {
  CompiledExpr e = _compile(n);
  if (info_) (*info_)[n.get()] = NodeInfo{e.type, e.has_window, {}, e.exact_width > 0};
  return e;
}

CompiledExpr ExprCompiler::_compile(const ExprNodePtr& n) {
  // The flag is good for one node: it is read and cleared at once, and _logic() sets it again for
  // its two sides. Under NOT it would be wrong, as NOT null is null and would drop a row that NOT
  // false keeps.
  const bool where = where_ctx_;
  where_ctx_ = false;
  CompiledExpr out;
  switch (n->kind) {
    case Kind::Number:
    case Kind::String:
    case Kind::Bool:
    case Kind::Blank:
      return _literal(n);
    case Kind::Column:
      return _column(n);
    case Kind::List:
      fail("SyntaxError", QStringLiteral("A list is allowed only after == or != (at %1)").arg(n->pos), n->pos);
    case Kind::Negate: {
      const CompiledExpr inner = compile(n->kids[0]);
      // Minus BLANK stays missing but gets a number type, so that DuckDB has a type to work with.
      if (inner.type == LangType::Null) {
        out.type = LangType::Integer;
        out.sql = QStringLiteral("CAST(NULL AS BIGINT)");
        return out;
      }
      out.sql = QStringLiteral("(-%1)").arg(_numeric_operand(inner, "-", n->pos));
      // A Boolean operand was cast to INTEGER, so -True is the Integer -1; a loose type is passed
      // on as it came.
      out.type = inner.type == LangType::Decimal ? LangType::Decimal : LangType::Integer;
      if (is_loose(inner.type)) out.type = inner.type;
      out.has_window = inner.has_window;
      // A change of sign needs no more digits, so width and scale carry over. sql_width stays 0,
      // which makes a later exact sum or product cast this operand to the type it needs.
      out.exact_width = inner.exact_width;
      out.exact_scale = inner.exact_scale;
      return out;
    }
    case Kind::Not: {
      const CompiledExpr inner = compile(n->kids[0]);
      // as_predicate() removes nulls before the NOT, so a missing condition counts as false and
      // its negation is true.
      out.sql = QStringLiteral("(NOT %1)").arg(as_predicate(inner, n->kids[0]->pos));
      out.type = LangType::Boolean;
      out.nonnull = true;
      out.has_window = inner.has_window;
      return out;
    }
    case Kind::And:
    case Kind::Or:
      return _logic(n, where);
    case Kind::Arith:
      return arith(n->text, compile(n->kids[0]), compile(n->kids[1]), n->pos);
    case Kind::Compare:
      return _compare(n, where);
    case Kind::Method:
      return _method(n, where);
    case Kind::Call:
      return _call(n);
    case Kind::Placeholder:
      fail("SyntaxError", QStringLiteral("Missing parameter %1").arg(n->text), n->pos);
  }
  fail("SyntaxError", QStringLiteral("Unsupported expression at %1").arg(n->pos), n->pos);
}

CompiledExpr ExprCompiler::_literal(const ExprNodePtr& n) {
  CompiledExpr out;
  switch (n->kind) {
    case Kind::Number: {
      // The parser's value type decides: a qint64 makes an Integer, anything else is bound as
      // DOUBLE. number_text keeps the digits beside it, so that exact_operand() can read them
      // without rounding.
      const bool is_int = n->value.typeId() == QMetaType::LongLong;
      out.type = is_int ? LangType::Integer : LangType::Decimal;
      out.sql = bind(n->value, is_int ? "BIGINT" : "DOUBLE");
      out.constant = n->value;
      // the parser folds a leading minus into the value, not into the text
      out.number_text = (n->value.toDouble() < 0 ? QStringLiteral("-") : QString()) + n->text;
      return out;
    }
    case Kind::String:
      out.type = LangType::Text;
      out.sql = bind(n->text, "VARCHAR");
      out.constant = n->text;
      return out;
    case Kind::Bool:
      out.type = LangType::Boolean;
      out.sql = n->value.toBool() ? "true" : "false";
      out.nonnull = true;
      out.constant = n->value;
      return out;
    case Kind::Blank:
      out.type = LangType::Null;
      out.sql = "NULL";
      // compare_values() looks at this mark and not at the type, so the rules for BLANK apply to
      // the keyword itself.
      out.is_blank = true;
      return out;
    default:
      break;
  }
  return out;
}

CompiledExpr ExprCompiler::_logic(const ExprNodePtr& n, bool where) {
  // null AND/OR behave as false does when the result only decides whether a row stays
  CompiledExpr out;
  where_ctx_ = where;
  const CompiledExpr l = compile(n->kids[0]);
  // Compiling the left side has cleared the flag, so it is set once more for the right.
  where_ctx_ = where;
  const CompiledExpr r = compile(n->kids[1]);
  where_ctx_ = false;
  auto side = [&](const CompiledExpr& e, int pos) {
    // Boolean sides may keep their nulls here: null AND true and null OR false are both null,
    // which drops the row, while null OR true is still true.
    return where && e.type == LangType::Boolean ? e.sql : as_predicate(e, pos);
  };
  out.sql = QStringLiteral("(%1 %2 %3)")
                .arg(side(l, n->kids[0]->pos), n->kind == Kind::And ? "AND" : "OR", side(r, n->kids[1]->pos));
  out.type = LangType::Boolean;
  // Without the flag both sides came through as_predicate() and hold no nulls; with it the result
  // is free of nulls only if both sides are.
  out.nonnull = !where || (l.nonnull && r.nonnull);
  out.has_window = l.has_window || r.has_window;
  return out;
}

CompiledExpr ExprCompiler::_column(const ExprNodePtr& n) {
  const int i = find_column(columns_, n->text);
  if (i < 0) fail("NameError", QStringLiteral("Unknown column '%1' at %2").arg(n->text).arg(n->pos), n->pos);
  const ColumnMeta& c = columns_[i];
  CompiledExpr out;
  out.type = c.lang_type();
  // Marks a bare column reference: error texts name the column, and compare_values() uses it to
  // spot a text column beside an unquoted literal.
  out.column = c.name;
  // a float's NaN stays a value: arithmetic and row-wise functions carry it, as the servers do
  out.sql = c.is_float() ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(qid(c.name)) : value_sql(c);
  out.may_nan = c.may_hold_nan();
  if (c.exact_scale() >= 0) {
    // data_width, where known, can be smaller than the type's width. A DECIMAL(38,2) with values
    // of 12 digits then enters later sums and products as 12 digits wide, while sql_width keeps
    // the 38 of the SQL itself.
    out.exact_width = c.data_width > 0 ? std::min(c.data_width, c.exact_width()) : c.exact_width();
    out.exact_scale = c.exact_scale();
    out.sql_width = c.exact_width();
    // Columns whose data_width is not known are gathered once each, for info() to name if a second
    // compile could help.
    if (c.data_width <= 0 && !exact_columns_.contains(c.name)) exact_columns_ << c.name;
  }
  return out;
}

std::optional<ExprCompiler::ExactOperand> ExprCompiler::exact_operand(const CompiledExpr& e) {
  if (e.exact_width > 0) return ExactOperand{e.sql, e.exact_width, e.exact_scale, e.sql_width};
  if (!e.number_text.isEmpty()) {
    const std::optional<ExactNumber> x = exact_number(e.number_text);
    if (!x) return std::nullopt;
    return ExactOperand{bind(x->text, QStringLiteral("DECIMAL(%1,%2)").arg(x->width).arg(x->scale)), x->width,
                        x->scale};
  }
  if (e.type == LangType::Integer) return ExactOperand{e.sql, 20, 0};  // UBIGINT's 20 digits hold any integer
  return std::nullopt;
}

// Casts all arguments to one DECIMAL type that holds each of them, with extra whole digits on
// request. Returns false if no argument is exact, if one has no exact form or if the width passes
// 38. DECIMAL(10,2) with DECIMAL(6,4) needs 8 whole digits and scale 4, so DECIMAL(12,4) when
// extra is 0.
bool ExprCompiler::exact_common(const QList<CompiledExpr>& args, int extra, QStringList& sqls, int& width, int& scale) {
  bool any_exact = false;
  for (const auto& a : args) any_exact = any_exact || a.exact_width > 0;
  if (!any_exact) return false;
  QList<ExactOperand> ops;
  int whole = 0;
  scale = 0;
  for (const auto& a : args) {
    // A missing argument adds nothing to the width; it is cast to the common type with the others.
    if (a.type == LangType::Null) {
      ops << ExactOperand{QStringLiteral("NULL"), 1, 0};
      continue;
    }
    const std::optional<ExactOperand> o = exact_operand(a);
    if (!o) return false;
    ops << *o;
    whole = std::max(whole, o->width - o->scale);
    scale = std::max(scale, o->scale);
  }
  width = whole + extra + scale;
  if (width > kMaxDecimalWidth) {
    too_wide_by_type();
    return false;
  }
  width = std::max(width, 1);
  sqls.clear();
  for (const auto& o : ops) sqls << QStringLiteral("CAST(%1 AS DECIMAL(%2,%3))").arg(o.sql).arg(width).arg(scale);
  return true;
}

// The outer cast pins the type of the SQL, so that exact_width and sql_width agree in the result
// whatever type DuckDB would have chosen.
CompiledExpr ExprCompiler::exact_value(const QString& sql, int width, int scale, const QList<CompiledExpr>& args) {
  CompiledExpr out;
  out.type = LangType::Decimal;
  out.sql = QStringLiteral("CAST(%1 AS DECIMAL(%2,%3))").arg(sql).arg(width).arg(scale);
  out.exact_width = width;
  out.exact_scale = scale;
  out.sql_width = width;
  for (const auto& a : args) out.has_window = out.has_window || a.has_window;
  return out;
}

// Records a place where exact operands went to doubles, such as '/' at 7. It does nothing if no
// argument was exact, and a place compiled twice is listed once.
void ExprCompiler::in_doubles(const QList<CompiledExpr>& args, const QString& what, int pos, const QString& why) {
  bool exact = false;
  for (const auto& a : args) exact = exact || a.exact_width > 0;
  if (!exact) return;
  QString place = QStringLiteral("%1 at %2").arg(what).arg(pos);
  if (!why.isEmpty()) place += QStringLiteral(" (%1)").arg(why);
  if (!in_doubles_.contains(place)) in_doubles_ << place;
}

// Reads what the compile calls have gathered, so it belongs after them. The columns are named only
// if too_wide_ is set, as knowing their widths would not help otherwise.
CompileInfo ExprCompiler::info() const {
  CompileInfo out;
  out.notes = notes();
  if (too_wide_) out.widen_by_data = exact_columns_;
  out.at_edge = at_edge_;
  out.rows = rows_;
  out.edge_in_doubles = edge_in_doubles_;
  return out;
}

// Gives the digits that adding up all rows can need beyond those of one value: 1000 values total
// at most 1000 times the largest, and 1000 has 4 digits. With the row count unknown, 19 covers any
// qint64.
int ExprCompiler::sum_digits() const {
  if (rows_ < 0) return 19;
  int digits = 1;
  for (qint64 n = rows_; n >= 10; n /= 10) ++digits;
  return digits;
}

QStringList ExprCompiler::notes() const {
  if (in_doubles_.isEmpty()) return {};
  return {QStringLiteral("Exact decimals computed in doubles (about 16 significant digits): %1")
              .arg(in_doubles_.join(QStringLiteral("; ")))};
}

// Sets both operands up for exact decimal SQL if it can. a and b are written only on success, and
// compare_values() counts on that, having put the plain operands in them beforehand. On false,
// too_wide tells a result beyond 38 digits from an operand with no exact form.
bool ExprCompiler::_exact_operands(const QString& op, const CompiledExpr& l, const CompiledExpr& r, QString& a,
                                   QString& b, int& width, int& scale, bool& too_wide) {
  // one side an exact decimal, the other exact too, a number literal read from its own text or an integer
  too_wide = false;
  if (l.exact_width <= 0 && r.exact_width <= 0) return false;
  const std::optional<ExactOperand> ls = exact_operand(l), rs = exact_operand(r);
  if (!ls || !rs) return false;
  const bool product = op == "*";
  const bool sum = op == "+" || op == "-";
  if (product) {
    // DECIMAL(10,2) times DECIMAL(5,3) gives width 15 and scale 5.
    width = ls->width + rs->width;
    scale = ls->scale + rs->scale;
    too_wide = width > kMaxDecimalWidth;
    if (too_wide) {
      too_wide_by_type();
      return false;
    }
    // DuckDB types a product DECIMAL(p1 + p2, s1 + s2): each operand typed by the width of its values gives the
    // product its width, with no check of each value past 38 digits and no cast of the result. But DuckDB keeps a
    // product of two decimals of up to 18 digits within 18 and fails at run time on larger values: there the wider
    // type is given first and the result pinned to it; an operand already wider than 18 digits by its type makes
    // DuckDB multiply in 38 digits, where the product's values fit, and is left as it is.
    if (width <= 18 || ls->width > 18 || rs->width > 18) {
      const auto typed = [](const ExactOperand& o) {
        return o.sql_width == o.width ? o.sql : exact_as(o.sql, o.sql_width, o.width, o.scale);
      };
      a = typed(*ls);
      b = typed(*rs);
      return true;
    }
    // Widths 12 and 10 need 22 digits while both operands fit in 64 bits, so the left one is cast
    // to 22 digits at its own scale and exact_value() pins the result to 22. An operand whose SQL
    // type is already past 18 digits is not cast.
    a = ls->sql_width > 18 ? ls->sql
                           : QStringLiteral("CAST(%1 AS DECIMAL(%2,%3))").arg(ls->sql).arg(width).arg(ls->scale);
    b = rs->sql_width > 18 ? rs->sql
                           : QStringLiteral("CAST(%1 AS DECIMAL(%2,%3))").arg(rs->sql).arg(rs->width).arg(rs->scale);
    return true;
  }
  // Whole digits and scale are taken from either side separately: DECIMAL(10,2) and DECIMAL(6,4)
  // need 8 + 4 = 12 digits, and their sum 13 with the carry.
  const int whole = std::max(ls->width - ls->scale, rs->width - rs->scale);
  scale = std::max(ls->scale, rs->scale);
  too_wide = whole + scale > kMaxDecimalWidth;
  if (too_wide) {
    too_wide_by_type();
    return false;
  }
  if (!sum) {  // a comparison: DuckDB compares any two decimals exactly
    width = whole + scale;
    a = ls->sql;
    b = rs->sql;
    return true;
  }
  // the carry of a sum takes one more digit, as the servers' own types do (up to 38: where values need the 39th,
  // the step compiles again with such sums in doubles)
  if (whole + scale + 1 > kMaxDecimalWidth) {
    if (edge_in_doubles_) {
      too_wide = true;
      return false;
    }
    // No digit is left for the carry, so the type stays at 38 and the caller learns of it through
    // info().
    at_edge_ = true;
  }
  width = std::min(kMaxDecimalWidth, whole + scale + 1);
  // an operand of the sum's scale narrowed by its values' width keeps its values as they are
  const auto typed = [&](const ExactOperand& o) {
    // The narrowing function does not rescale, so it may serve only where the scales agree; a
    // from_width of 0 makes exact_as() choose the plain cast, which does.
    return exact_as(o.sql, o.scale == scale ? o.sql_width : 0, width, scale);
  };
  a = typed(*ls);
  b = typed(*rs);
  return true;
}

// Checks the operand as well as giving its SQL. Booleans count as 0 and 1, and loose types pass
// unchanged for DuckDB to judge.
QString ExprCompiler::_numeric_operand(const CompiledExpr& e, const QString& op, int pos) const {
  if (is_numeric(e.type) || is_loose(e.type)) return e.sql;
  if (e.type == LangType::Boolean) return QStringLiteral("CAST(%1 AS INTEGER)").arg(e.sql);
  fail("TypeError", QStringLiteral("Operator '%1' at %2 needs numbers, not %3").arg(op).arg(pos).arg(to_string(e.type)),
       pos);
}

// Adds the NaN mark to what arith_values() built: a result may be NaN if either side may, except
// for joined text.
CompiledExpr ExprCompiler::arith(const QString& op, const CompiledExpr& l, const CompiledExpr& r, int pos) {
  CompiledExpr out = arith_values(op, l, r, pos);
  out.may_nan = out.type != LangType::Text && (l.may_nan || r.may_nan);
  return out;
}

CompiledExpr ExprCompiler::skip_nan(CompiledExpr e) {
  if (!e.may_nan) return e;
  // DuckDB treats NaN as equal to NaN, so NULLIF turns it into null and leaves other values alone.
  e.sql = QStringLiteral("NULLIF(%1, CAST('NaN' AS DOUBLE))").arg(e.sql);
  e.may_nan = false;
  return e;
}

// Takes the cases in a fixed order: joined text, dates, BLANK, exact decimals, then integers and
// doubles. Text comes before dates so that a formula can join a text with a date instead of
// failing on it.
CompiledExpr ExprCompiler::arith_values(const QString& op, const CompiledExpr& l, const CompiledExpr& r, int pos) {
  CompiledExpr out;
  out.has_window = l.has_window || r.has_window;
  if (op == "+" && (l.type == LangType::Text || r.type == LangType::Text)) {
    // A filter turns down a text plus the number 5, while a formula joins the two as text; loose
    // operands are let through in both.
    if (mode_ == Mode::Filter && !(l.type == LangType::Text && r.type == LangType::Text) && !is_loose(l.type) &&
        !is_loose(r.type))
      fail("TypeError", QStringLiteral("Operator '+' at %1 joins texts only with texts").arg(pos), pos);
    out.type = LangType::Text;
    out.sql = QStringLiteral("(%1 || %2)").arg(text_form(l), text_form(r));
    return out;
  }
  if (l.type == LangType::DateTime || r.type == LangType::DateTime) {
    if (op == "-" && l.type == LangType::DateTime && r.type == LangType::DateTime) {
      out.type = LangType::Timedelta;
      out.sql = QStringLiteral("(%1 - %2)").arg(l.sql, r.sql);
      return out;
    }
    fail("TypeError",
         QStringLiteral("Operator '%1' at %2 cannot be used with a date and time (use DATE_ADD)").arg(op).arg(pos),
         pos);
  }
  if (l.type == LangType::Null || r.type == LangType::Null) {
    // an empty operand takes the other side's number type, so that DuckDB can bind the operator
    auto typed_null = [](const CompiledExpr& other) {
      CompiledExpr e;
      // Beside an exact decimal the empty side becomes a one-digit DECIMAL, so that the operation
      // stays on the exact path.
      if (other.exact_width > 0) return exact_value(QStringLiteral("NULL"), 1, 0);
      const bool dbl = other.type == LangType::Decimal || other.type == LangType::Null;
      e.type = other.type == LangType::Any ? LangType::Any : dbl ? LangType::Decimal : LangType::Integer;
      e.sql = dbl ? QStringLiteral("CAST(NULL AS DOUBLE)") : QStringLiteral("CAST(NULL AS BIGINT)");
      return e;
    };
    // Called for the check alone: an operand that is no number fails here, before BLANK takes a
    // type from it.
    if (l.type == LangType::Null && r.type != LangType::Null) _numeric_operand(r, op, pos);
    if (r.type == LangType::Null && l.type != LangType::Null) _numeric_operand(l, op, pos);
    const CompiledExpr nl = l.type == LangType::Null ? typed_null(r) : l;
    const CompiledExpr nr = r.type == LangType::Null ? typed_null(l) : r;
    // Both sides have a type other than Null by now, so this second pass does not come back to
    // this branch.
    return arith(op, nl, nr, pos);
  }
  bool exact_in_doubles = false;
  if (op == "+" || op == "-" || op == "*") {
    QString a, b;
    int width = 0, scale = 0;
    bool too_wide = false;
    if (_exact_operands(op, l, r, a, b, width, scale, too_wide))
      return exact_value(QStringLiteral("(%1 %2 %3)").arg(a, op, b), width, scale, {l, r});
    // Reached when the exact path was refused. If an exact operand was involved, the user gets a
    // note and the operand is cast to DOUBLE below.
    exact_in_doubles = l.exact_width > 0 || r.exact_width > 0;
    if (exact_in_doubles)
      in_doubles({l, r}, QStringLiteral("'%1'").arg(op), pos,
                 too_wide ? QStringLiteral("its exact result could need more than 38 digits") : QString());
  } else {
    // The other operators have no exact path, so an exact operand beside them leads to a note each
    // time.
    in_doubles({l, r}, QStringLiteral("'%1'").arg(op), pos);
  }
  // an exact decimal computed in doubles is cast first: DuckDB would keep it a decimal beside an integer
  auto operand = [&](const CompiledExpr& e) {
    const QString x = _numeric_operand(e, op, pos);
    return exact_in_doubles && e.exact_width > 0 ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(x) : x;
  };
  const QString a = operand(l);
  const QString b = operand(r);
  // Booleans belong here because _numeric_operand() has cast them to INTEGER.
  const bool both_int = (l.type == LangType::Integer || l.type == LangType::Boolean) &&
                        (r.type == LangType::Integer || r.type == LangType::Boolean);
  const bool any_loose = is_loose(l.type) || is_loose(r.type);
  out.type = both_int ? LangType::Integer : LangType::Decimal;
  // With a side of unknown type the result is unknown too, but / and ** set Decimal again below,
  // as their SQL gives a DOUBLE whatever came in.
  if (any_loose) out.type = LangType::Any;
  if (op == "+" || op == "-" || op == "*") {
    out.sql = QStringLiteral("(%1 %2 %3)").arg(a, op, b);
  } else if (op == "/") {
    out.type = LangType::Decimal;
    // NULLIF makes a division by zero missing.
    out.sql = QStringLiteral("(CAST(%1 AS DOUBLE) / NULLIF(CAST(%2 AS DOUBLE), 0))").arg(a, b);
  } else if (op == "//") {
    // DuckDB's // cuts towards zero: -7 // 2 gives -3 with remainder -1, the signs differ, and
    // taking off 1 gives the floor, -4. With no remainder, as in -6 // 2, nothing is taken off.
    if (both_int)  // exact floor division of integers
      out.sql = QStringLiteral(
                    "((%1 // NULLIF(%2, 0)) - CASE WHEN %1 % NULLIF(%2, 0) <> 0 AND (%1 < 0) <> (%2 < 0) "
                    "THEN 1 ELSE 0 END)")
                    .arg(a, b);
    else
      out.sql = QStringLiteral("floor(CAST(%1 AS DOUBLE) / NULLIF(CAST(%2 AS DOUBLE), 0))").arg(a, b);
  } else if (op == "%") {
    // -7 % 3 is -1 in DuckDB; adding 3 gives 2, which the second % leaves alone. For 7 % 3 the sum
    // is 1 + 3 = 4, and the second % brings it back to 1.
    if (both_int)  // the result takes the divisor's sign
      out.sql = QStringLiteral("(((%1 % NULLIF(%2, 0)) + %2) % NULLIF(%2, 0))").arg(a, b);
    else
      out.sql = QStringLiteral(
                    "(CAST(%1 AS DOUBLE) - CAST(%2 AS DOUBLE) * floor(CAST(%1 AS DOUBLE) / "
                    "NULLIF(CAST(%2 AS DOUBLE), 0)))")
                    .arg(a, b);
  } else {  // "**"
    // Integers give a Decimal as well, since pow() works in doubles: 2 ** 3 is 8.0.
    out.type = LangType::Decimal;
    out.sql = QStringLiteral("pow(CAST(%1 AS DOUBLE), CAST(%2 AS DOUBLE))").arg(a, b);
  }
  return out;
}

// Reads a quoted text by the type of the value it is compared with, so that a date column can be
// set against '2024-01-31'. Text that does not fit is an error at its own position while
// compiling, not a missing value when the query runs.
CompiledExpr ExprCompiler::_literal_for(const ExprNodePtr& t, const CompiledExpr& other) {
  CompiledExpr out;
  out.constant = t->text;
  const QString what =
      other.column.isEmpty() ? QStringLiteral("the other side") : QStringLiteral("column '%1'").arg(other.column);
  switch (other.type) {
    case LangType::DateTime: {
      const auto ts = DateTimeText::parse(t->text);
      if (!ts)
        fail("TypeError",
             QStringLiteral("Value '%1' at %2 is not a date and time (compared with %3)")
                 .arg(t->text)
                 .arg(t->pos)
                 .arg(what),
             t->pos);
      out.type = LangType::DateTime;
      out.sql = bind(*ts, "TIMESTAMP");
      // On this path the literal does not go through compile(), so its entry is made here,
      // together with the value that was read.
      if (info_) (*info_)[t.get()] = NodeInfo{out.type, false, *ts};
      return out;
    }
    case LangType::Integer:
    case LangType::Decimal: {
      bool ok = false;
      const QString s = t->text.trimmed();
      // Whole numbers are tried first. A fraction beside an Integer column becomes a Decimal, and
      // compare_values() then widens the column to DOUBLE, so 2.5 is not cut to 2.
      const qint64 i = s.toLongLong(&ok);
      if (ok) {
        out.type = LangType::Integer;
        out.sql = bind(QVariant::fromValue<qint64>(i), "BIGINT");
        if (info_) (*info_)[t.get()] = NodeInfo{out.type, false, QVariant::fromValue<qint64>(i)};
        out.number_text = s;
        return out;
      }
      const double d = s.toDouble(&ok);
      if (!ok)
        fail("TypeError",
             QStringLiteral("Value '%1' at %2 is not a number (compared with %3)").arg(t->text).arg(t->pos).arg(what),
             t->pos);
      out.type = LangType::Decimal;
      out.sql = bind(d, "DOUBLE");
      // Kept so that a comparison with an exact decimal reads the text again: 0.1 is then
      // DECIMAL(1,1) and not the nearest double.
      out.number_text = s;
      if (info_) (*info_)[t.get()] = NodeInfo{out.type, false, d};
      return out;
    }
    case LangType::Boolean: {
      const auto b = parse_bool_text(t->text);
      if (!b)
        fail("TypeError",
             QStringLiteral("Value '%1' at %2 is not True or False (compared with %3)")
                 .arg(t->text)
                 .arg(t->pos)
                 .arg(what),
             t->pos);
      out.type = LangType::Boolean;
      out.sql = *b ? "true" : "false";
      if (info_) (*info_)[t.get()] = NodeInfo{out.type, false, *b};
      return out;
    }
    case LangType::Timedelta:
      fail("TypeError", QStringLiteral("A time span cannot be compared with text (at %1)").arg(t->pos), t->pos);
    default:
      // Beside text or a loose type the literal stays an ordinary VARCHAR.
      return compile(t);
  }
}

// Works on sides that are already compiled, so that lists and plain comparisons share its rules.
// BLANK is settled first by a missing test, then the types choose the casts, and last the mode and
// the where flag decide what becomes of null.
CompiledExpr ExprCompiler::compare_values(const QString& op, CompiledExpr l, CompiledExpr r, int pos, bool where) {
  auto describe = [](const CompiledExpr& e) {
    return e.column.isEmpty() ? to_string(e.type) : QStringLiteral("%1 column '%2'").arg(to_string(e.type), e.column);
  };
  CompiledExpr out;
  out.type = LangType::Boolean;
  out.nonnull = true;
  out.has_window = l.has_window || r.has_window;
  if (l.is_blank || r.is_blank) {
    const CompiledExpr& other = l.is_blank ? r : l;
    if (op != "==" && op != "!=")
      fail("TypeError", QStringLiteral("BLANK can only be compared with == or != (at %1)").arg(pos), pos);
    // BLANK == BLANK is true and BLANK != BLANK is false.
    const QString m = other.is_blank ? QStringLiteral("true") : missing_test(other);
    out.sql = op == "==" ? m : QStringLiteral("(NOT %1)").arg(m);
    return out;
  }
  QString a = l.sql, b = r.sql;
  const LangType lt = l.type, rt = r.type;
  int exact_width = 0, exact_scale = 0;
  bool too_wide = false;
  if (_exact_operands(op, l, r, a, b, exact_width, exact_scale, too_wide)) {
    // an exact decimal and a number literal or integer: compared as decimals
  } else if (is_loose(lt) || is_loose(rt) || lt == rt) {
    // same family or unknown: compare as they are
  } else if ((is_numeric(lt) || lt == LangType::Boolean) && (is_numeric(rt) || rt == LangType::Boolean)) {
    // never narrowed: any fraction compares in DOUBLE, booleans as 0/1
    const bool dbl = lt == LangType::Decimal || rt == LangType::Decimal;
    const QString to = dbl ? "DOUBLE" : "BIGINT";
    a = QStringLiteral("CAST(%1 AS %2)").arg(a, to);
    b = QStringLiteral("CAST(%1 AS %2)").arg(b, to);
  } else if ((lt == LangType::Text && !l.column.isEmpty() && r.constant.isValid()) ||
             (rt == LangType::Text && !r.column.isEmpty() && l.constant.isValid())) {
    const QString col = lt == LangType::Text ? l.column : r.column;
    // Also a type mismatch, but the message points to the remedy: a text column beside an unquoted
    // literal needs quotes.
    fail("TypeError", QStringLiteral("Compare text column '%1' with a quoted value (at %2)").arg(col).arg(pos), pos);
  } else {
    fail("TypeError", QStringLiteral("Cannot compare %1 with %2 (at %3)").arg(describe(l), describe(r)).arg(pos), pos);
  }
  static const QHash<QString, QString> sql_op = {{"==", "="},  {"!=", "<>"}, {"<", "<"},
                                                 {"<=", "<="}, {">", ">"},   {">=", ">="}};
  // In a filter, == and != test a value against another, a missing value being equal to BLANK only (a != filter
  // keeps the rows with no value, as the filter dialogs assume); an order comparison with a missing side is missing,
  // as in SQL and in pandas' nullable types (a condition reads it as false)
  // NaN is equal to nothing and ordered with nothing (DuckDB orders it above every number)
  QStringList nan;
  // Uses a and b after the casts above, so the test sees the same value as the comparison.
  if (l.may_nan) nan << QStringLiteral("isnan(%1)").arg(a);
  if (r.may_nan) nan << QStringLiteral("isnan(%1)").arg(b);
  const QString any_nan = nan.join(QStringLiteral(" OR "));
  QString cmp = QStringLiteral("(%1 %2 %3)").arg(a, sql_op.value(op), b);
  // DuckDB finds NaN > 5 and NaN = NaN true; the added test makes both false, while NaN != NaN
  // becomes true.
  if (!nan.isEmpty())
    cmp = op == "!=" ? QStringLiteral("(%1 OR %2)").arg(cmp, any_nan)
                     : QStringLiteral("(%1 AND NOT (%2))").arg(cmp, any_nan);
  if (mode_ == Mode::Formula) {
    // a formula's comparison with a missing side is missing, == and != too (as the servers give them)
    out.sql = cmp;
    out.nonnull = false;
  } else if (op == "!=") {
    // For a missing value null <> 5 is null, and the coalesce turns it into true, so the row
    // stays.
    out.sql = QStringLiteral("coalesce(%1, true)").arg(cmp);
  } else if (where || op != "==") {
    // The null is left for the parent to deal with, which is why nonnull is withdrawn:
    // as_predicate() then adds its coalesce where one is needed.
    out.sql = cmp;
    out.nonnull = false;
  } else {
    out.sql = QStringLiteral("coalesce(%1, false)").arg(cmp);
  }
  return out;
}

CompiledExpr ExprCompiler::_compare(const ExprNodePtr& n, bool where) {
  // A list is looked for on the right only; on the left it reaches _compile() and is refused.
  if (n->kids[1]->kind == Kind::List) return _compare_list(n, where);
  return compare_nodes(n->text, n->kids[0], n->kids[1], n->pos, where);
}

// If one side is quoted text, the other is compiled first, because its type decides how the text
// is read. Two quoted texts are compiled as they are and compared as text.
CompiledExpr ExprCompiler::compare_nodes(const QString& op, const ExprNodePtr& ln, const ExprNodePtr& rn, int pos,
                                         bool where) {
  CompiledExpr l, r;
  if (ln->kind == Kind::String && rn->kind != Kind::String) {
    r = compile(rn);
    l = _literal_for(ln, r);
  } else if (rn->kind == Kind::String && ln->kind != Kind::String) {
    l = compile(ln);
    r = _literal_for(rn, l);
  } else {
    l = compile(ln);
    r = compile(rn);
  }
  return compare_values(op, l, r, pos, where);
}

// Turns x == [1, 2, BLANK] into x = 1 OR x = 2 OR a missing test on x, and != into NOT of the
// same. BLANK is kept out of the equality terms and tested once, however often it is listed.
CompiledExpr ExprCompiler::_compare_list(const ExprNodePtr& n, bool where) {
  const QString& op = n->text;
  if (op != "==" && op != "!=")
    fail("TypeError", QStringLiteral("A list can only follow == or != (at %1)").arg(n->pos), n->pos);
  const CompiledExpr l = compile(n->kids[0]);
  bool has_blank = false;
  QStringList terms;
  for (const auto& k : n->kids[1]->kids) {
    if (k->kind == Kind::Blank) {
      has_blank = true;
      continue;
    }
    const CompiledExpr item = k->kind == Kind::String ? _literal_for(k, l) : compile(k);
    // reuse the pairwise rules for the type check and the widening casts
    const CompiledExpr eq = compare_values("==", l, item, k->pos, where && op == "==");
    terms << eq.sql;
  }
  CompiledExpr out;
  out.type = LangType::Boolean;
  out.nonnull = true;
  out.has_window = l.has_window;
  QStringList any;
  if (!terms.isEmpty()) any << QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" OR ")));
  if (has_blank) any << missing_test(l);
  // An empty list matches nothing, so == gives false and != gives true.
  const QString eq = any.isEmpty() ? QStringLiteral("false") : QStringLiteral("(%1)").arg(any.join(" OR "));
  out.sql = op == "==" ? eq : QStringLiteral("(NOT %1)").arg(eq);
  // Nulls can come from the terms in a formula, and in a filter from == under the where flag.
  out.nonnull = !(where && op == "==") && mode_ != Mode::Formula;
  return out;
}

// The left side is searched in its text form and so need not be text itself, while the argument
// has to be text or of a loose type.
CompiledExpr ExprCompiler::_method(const ExprNodePtr& n, bool where) {
  const CompiledExpr l = compile(n->kids[0]);
  const ExprNodePtr& an = n->kids[1];
  const CompiledExpr arg = compile(an);
  if (arg.type != LangType::Text && !is_loose(arg.type))
    fail("TypeError", QStringLiteral("%1 at %2 needs a text argument").arg(n->text).arg(an->pos), an->pos);
  static const QHash<QString, QString> fn = {
      {"startswith", "starts_with"}, {"endswith", "ends_with"}, {"contains", "contains"}};
  CompiledExpr out;
  out.type = LangType::Boolean;
  out.nonnull = true;
  out.has_window = l.has_window || arg.has_window;
  out.sql = QStringLiteral("%1(%2, %3)").arg(fn.value(n->text), text_form(l), text_form(arg));
  // A missing operand gives null, which a WHERE drops as it stands; elsewhere the coalesce makes
  // it false, so that a NOT around it gives true.
  if (where)
    out.nonnull = false;
  else
    out.sql = QStringLiteral("coalesce(%1, false)").arg(out.sql);
  return out;
}

// Sends names that start with UDF_ to the hook in force and looks up the others in the catalogue.
// Both go by the upper-case name, so the case of a call does not matter, while the hook and the
// messages get the name as it was written.
CompiledExpr ExprCompiler::_call(const ExprNodePtr& n) {
  if (mode_ != Mode::Formula)
    fail("SyntaxError", QStringLiteral("Function calls are not part of filters (at %1)").arg(n->pos), n->pos);
  const QString name = n->text.toUpper();
  if (name.startsWith(QLatin1String("UDF_"))) {
    const UdfCallHook* hook = UdfHookScope::current();
    if (!hook)
      throw NotSupportedError(
          QStringLiteral("%1: user-defined functions run in Python, which this caller does not offer").arg(n->text));
    QList<CompiledExpr> args;
    bool window = false;
    for (const auto& k : n->kids) {
      args << compile(k);
      window = window || args.back().has_window;
    }
    CompiledExpr out = (*hook)(n->text, args, params_);
    // Adds the arguments' windows to what the hook reported, so that a window function inside a
    // call is not lost to the parent.
    out.has_window = out.has_window || window;
    return out;
  }
  const FuncDef* def = FunctionCatalogue::find(name);
  if (!def) fail("NameError", QStringLiteral("Unknown function '%1' at %2").arg(n->text).arg(n->pos), n->pos);
  // The arguments are not compiled yet: the catalogue gets this compiler and the node to work
  // from, unlike the hook, which gets compiled arguments.
  return FunctionCatalogue::compile_call(*this, *def, n);
}

}  // namespace tavrixcore::engine::lang
