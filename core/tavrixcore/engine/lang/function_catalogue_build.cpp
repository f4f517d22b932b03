/*
 * Supplies the parts catalogue entries are made of: registration calls that append FuncDefs, and
 * factories returning closures that write DuckDB SQL. The closures run later, when compile_call
 * passes them counted and type-checked arguments, so the factories read a[0] without testing for
 * it. Exact decimals carry a width and scale, and the helpers fall back to DOUBLE where a result
 * would need more than 38 digits. Window use travels in has_window, which column functions set and
 * ex passes upward.
 */
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <algorithm>

#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

FuncDef head(const QString& name, const QString& cat, const QString& ret, const QString& desc,
             QList<FuncParam> params) {
  FuncDef d;
  d.name = name;
  d.category = cat;
  d.return_type = ret;
  d.description = desc;
  d.params = std::move(params);
  return d;
}

}  // namespace

void Entries::add(const QString& name, const QString& cat, const QString& ret, const QString& desc,
                  QList<FuncParam> params, Build build, PyForm python) {
  FuncDef d = head(name, cat, ret, desc, std::move(params));
  d.build = std::move(build);
  d.python = std::move(python);
  defs.append(d);
}

// Relies on add having just appended the entry, so defs.last() is the function being registered.
void Entries::add_column(const QString& name, const QString& cat, const QString& ret, const QString& desc,
                         QList<FuncParam> params, Build build, PyForm python, PyForm dask) {
  add(name, cat, ret, desc, std::move(params), std::move(build), std::move(python));
  defs.last().column_function = true;
  defs.last().dask_window = std::move(dask);
}

// A name without an entry yet is passed over without an error, so this must run after the
// functions are added.
void Entries::mark_row_order(const QStringList& names) {
  for (FuncDef& d : defs)
    if (names.contains(d.name)) d.row_order = true;
}

// Leaves `build` empty; compile_call takes a filled build_nodes as the sign to hand over the
// argument nodes uncompiled.
void Entries::add_nodes(const QString& name, const QString& cat, const QString& ret, const QString& desc,
                        QList<FuncParam> params, BuildNodes build, PyFormNodes python) {
  FuncDef d = head(name, cat, ret, desc, std::move(params));
  d.build_nodes = std::move(build);
  d.python_nodes = std::move(python);
  defs.append(d);
}

// The star is read before the exclamation mark: "*!value" gives a repeatable, required `value`,
// while "!*value" would give a required parameter called "*value". Without a mark the parameter is
// optional, although FuncParam defaults to required.
FuncParam P(const QString& notation, const QString& types, const QString& description) {
  FuncParam p;
  QString name = notation;
  if (name.startsWith('*')) {
    p.repeatable = true;
    name = name.mid(1);
  }
  p.required = name.startsWith('!');
  if (p.required) name = name.mid(1);
  p.name = name;
  p.types = types;
  p.description = description;
  return p;
}

// Of the arguments' state, has_window alone is carried over. It must be, because value_at picks
// its query by the flag of the outermost expression, even when the column function sits deep
// inside.
CompiledExpr ex(const QString& sql, LangType type, const Args& args) {
  CompiledExpr e;
  e.sql = sql;
  e.type = type;
  for (const auto& a : args) e.has_window = e.has_window || a.has_window;
  return e;
}

QString dbl(const CompiledExpr& a) { return QStringLiteral("CAST(%1 AS DOUBLE)").arg(a.sql); }

// Only a Decimal argument makes this false; Null and Any arguments, or an empty list, count as
// integer.
bool all_int(const Args& a) {
  for (const auto& x : a)
    if (x.type == LangType::Decimal) return false;
  return true;
}

QStringList sqls(const Args& a) {
  QStringList out;
  for (const auto& x : a) out << x.sql;
  return out;
}

// Row-wise function over one numeric argument, guarded where DuckDB would raise.
Build unary_double(const QString& fn, const QString& guard) {
  // The guard is a condition with %x standing for the argument cast to DOUBLE. With the guard "%x
  // >= 0" around sqrt, -4 yields NULL, as the CASE has no ELSE, instead of an error that ends the
  // whole query.
  return [fn, guard](ExprCompiler&, const Args& a, int) {
    const QString x = dbl(a[0]);
    const QString call = QStringLiteral("%1(%2)").arg(fn, x);
    if (guard.isEmpty()) return ex(call, LangType::Decimal, a);
    return ex(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(QString(guard).replace("%x", x), call), LangType::Decimal,
              a);
  };
}

bool exact(const CompiledExpr& e) { return e.exact_width > 0; }

Build keep_int(const QString& fn) {
  return [fn](ExprCompiler&, const Args& a, int) {
    // An integer is already whole, so `fn` is not applied and no digits are lost through DOUBLE.
    if (a[0].type == LangType::Integer) return ex(a[0].sql, LangType::Integer, a);
    if (exact(a[0])) {  // whole numbers of the decimal: one more digit for ceil's carry
      if (a[0].exact_scale == 0) return a[0];
      // With width 5 and scale 2, ceil takes 999.99 to 1000, which needs 5 - 2 + 1 = 4 digits.
      return ExprCompiler::exact_value(QStringLiteral("%1(%2)").arg(fn, a[0].sql),
                                       std::min(38, a[0].exact_width - a[0].exact_scale + 1), 0, a);
    }
    return ex(QStringLiteral("%1(%2)").arg(fn, dbl(a[0])), LangType::Decimal, a);
  };
}

// Arguments are written in their order without casts, so the parameter types of the entry must
// already suit `fn`.
Build text_fn(const QString& fn, LangType result) {
  return [fn, result](ExprCompiler&, const Args& a, int) {
    return ex(QStringLiteral("%1(%2)").arg(fn, sqls(a).join(", ")), result, a);
  };
}

// Combines from the left, so a, b, c becomes (a op b) op c. A single argument comes back
// unchanged, and at least one is needed, so the entry's first parameter must be required.
Build fold(const QString& op) {
  return [op](ExprCompiler& c, const Args& a, int pos) {
    CompiledExpr acc = a[0];
    for (int i = 1; i < a.size(); ++i) acc = c.arith(op, acc, a[i], pos);
    return acc;
  };
}

Build binary(const QString& op) {
  return [op](ExprCompiler& c, const Args& a, int pos) { return c.arith(op, a[0], a[1], pos); };
}

// Column functions: whole-column windows in row order.
void no_nested_window(ExprCompiler& c, const Args& a, const QString& name, int pos) {
  // SQL does not allow a window call within the arguments of another, so the formula is refused
  // here with its position rather than by DuckDB.
  for (const auto& x : a)
    if (x.has_window)
      c.fail("TypeError",
             QStringLiteral("%1 at %2 cannot take another column function as its argument").arg(name).arg(pos), pos);
}

CompiledExpr window(const QString& sql, LangType type) {
  CompiledExpr e = ex(sql, type);
  e.has_window = true;
  return e;
}

Build col_agg(const QString& fn, bool keep_type, const QString& name) {
  return [fn, keep_type, name](ExprCompiler& c, const Args& a, int pos) {
    no_nested_window(c, a, name, pos);
    // The empty OVER () makes the whole table one frame, so each row receives the same aggregate.
    const QString w = QStringLiteral("%1(%2) OVER ()").arg(fn, a[0].sql);
    if (exact(a[0]) && (fn == "min" || fn == "max")) {
      CompiledExpr e = ExprCompiler::exact_value(w, a[0].exact_width, a[0].exact_scale);
      e.has_window = true;
      return e;
    }
    // a sum of n rows needs the digits of n more (19 for up to 2^63 rows)
    if (exact(a[0]) && fn == "sum") {
      // If sum_digits() is 19, a column of width 10 sums as width 29; one of width 20 would need
      // 39 and takes the too_wide_by_type path instead.
      if (a[0].exact_width + c.sum_digits() <= 38) {
        CompiledExpr e = ExprCompiler::exact_value(w, a[0].exact_width + c.sum_digits(), a[0].exact_scale);
        e.has_window = true;
        return e;
      }
      c.too_wide_by_type();
    }
    // DuckDB sums BIGINT as HUGEINT, so the cast brings the declared type back; a total beyond the
    // BIGINT range makes the cast fail.
    if (keep_type && a[0].type == LangType::Integer)
      return window(QStringLiteral("CAST(%1 AS BIGINT)").arg(w), LangType::Integer);
    // Types such as Text or DateTime keep their own type here; a cast to DOUBLE would not fit
    // them.
    if (keep_type && a[0].type != LangType::Decimal) return window(w, a[0].type);
    return window(QStringLiteral("CAST(%1 AS DOUBLE)").arg(w), LangType::Decimal);
  };
}

// The fallback covers an omitted argument. One that is present must be a whole-number literal, so
// an integer column is refused too.
qint64 const_int(ExprCompiler& c, const Args& a, int i, qint64 fallback, const QString& fn, int pos) {
  if (i >= a.size()) return fallback;
  if (a[i].constant.typeId() != QMetaType::LongLong)
    c.fail("TypeError", QStringLiteral("%1 at %2 needs a whole number written as a value").arg(fn).arg(pos), pos);
  return a[i].constant.toLongLong();
}

QString time_unit(ExprCompiler& c, const Args& a, int i, const QString& fn, int pos) {
  static const QStringList units = {"second", "minute", "hour", "day", "week", "month", "quarter", "year"};
  // Case, outer spaces and one plural "s" are ignored, so " Days " becomes "day". Unlike const_int
  // there is no fallback: argument i must exist.
  QString u = a[i].constant.toString().trimmed().toLower();
  if (u.endsWith('s')) u.chop(1);
  if (a[i].constant.typeId() != QMetaType::QString || !units.contains(u))
    c.fail("TypeError",
           QStringLiteral("%1 at %2 needs a unit written as text: %3").arg(fn).arg(pos).arg(units.join(", ")), pos);
  return u;  // from the fixed list above, safe to write into SQL
}

// DuckDB needs a constant format, and a prepared statement with a format read from a column brings the
// process down (DuckDB 1.4.4); so the format must be written as a text value.
void literal_format(ExprCompiler& c, const CompiledExpr& format, const QString& fn, int pos) {
  if (format.constant.typeId() != QMetaType::QString)
    c.fail("TypeError",
           QStringLiteral("%1 at %2 needs the format written as a text value, e.g. '%Y-%m-%d'").arg(fn).arg(pos), pos);
}

// The returned expression has the common type but empty SQL; the branch texts, cast where needed,
// go out through `sa` and `sb`. The cases run from exact decimals to looser matches, so their
// order matters.
CompiledExpr unify(ExprCompiler& c, const CompiledExpr& a, const CompiledExpr& b, const QString& fn, int pos,
                   QString* sa, QString* sb) {
  *sa = a.sql;
  *sb = b.sql;
  QStringList both;
  int width = 0, scale = 0;
  if ((exact(a) || exact(b)) && c.exact_common({a, b}, 0, both, width, scale)) {
    *sa = both[0];
    *sb = both[1];
    CompiledExpr out = ExprCompiler::exact_value({}, width, scale);
    out.sql.clear();
    return out;
  }
  // Reached when no common DECIMAL was found: 38 whole digits beside 10 fraction digits would need
  // 48.
  if ((exact(a) || exact(b)) && is_numeric(a.type) && is_numeric(b.type)) {
    // no DECIMAL holds both: DuckDB's own choice would drop the digits of one side's fraction
    c.in_doubles({a, b}, fn, pos, QStringLiteral("its branches need more than 38 digits as one decimal"));
    *sa = dbl(a);
    *sb = dbl(b);
    return ex({}, LangType::Decimal);
  }
  // A NULL branch takes the other side's type without a cast, and two NULL branches stay Null.
  // This precedes the Any case so that NULL does not force text.
  if (a.type == b.type || b.type == LangType::Null) return ex({}, a.type);
  if (a.type == LangType::Null) return ex({}, b.type);
  if (is_numeric(a.type) && is_numeric(b.type)) {
    *sa = dbl(a);
    *sb = dbl(b);
    return ex({}, LangType::Decimal);
  }
  // The real type of an Any value is not known here, so both sides become VARCHAR to give the
  // branches one SQL type, while the result stays Any.
  if (a.type == LangType::Any || b.type == LangType::Any) {
    *sa = QStringLiteral("CAST(%1 AS VARCHAR)").arg(a.sql);
    *sb = QStringLiteral("CAST(%1 AS VARCHAR)").arg(b.sql);
    return ex({}, LangType::Any);
  }
  c.fail("TypeError",
         QStringLiteral("%1 at %2 gives results of different types (%3 and %4)")
             .arg(fn)
             .arg(pos)
             .arg(to_string(a.type), to_string(b.type)),
         pos);
}

// A negative `exact_extra` skips the decimal attempt; that case and a failed exact_common both go
// to the overload that computes in BIGINT or DOUBLE.
CompiledExpr list_stat(ExprCompiler& c, const Args& a, const QString& fn, LangType type, int exact_extra) {
  QStringList items;
  int width = 0, scale = 0;
  if (exact_extra < 0 || !c.exact_common(a, exact_extra, items, width, scale)) return list_stat(a, fn, type);
  return ExprCompiler::exact_value(QStringLiteral("%1([%2])").arg(fn, items.join(", ")), width, scale, a);
}

CompiledExpr list_stat(const Args& a, const QString& fn, LangType type) {
  QStringList items;
  // With type Integer the items go in uncast, so the caller should pass it only for integer
  // arguments, which all_int can test; otherwise each item is cast to DOUBLE.
  for (const auto& x : a) items << (type == LangType::Integer ? x.sql : dbl(x));
  const QString sql = QStringLiteral("%1([%2])").arg(fn, items.join(", "));
  return ex(type == LangType::Integer ? QStringLiteral("CAST(%1 AS BIGINT)").arg(sql) : sql, type, a);
}

}  // namespace tavrixcore::engine::lang::catalogue
