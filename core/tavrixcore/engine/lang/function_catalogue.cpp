#include "tavrixcore/engine/lang/function_catalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QUrl>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang {

namespace {

using Args = QList<CompiledExpr>;
using Build = std::function<CompiledExpr(ExprCompiler&, const Args&, int)>;

const QString N = QStringLiteral("Integer, Decimal");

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

CompiledExpr ex(const QString& sql, LangType type, const Args& args = {}) {
  CompiledExpr e;
  e.sql = sql;
  e.type = type;
  for (const auto& a : args) e.has_window = e.has_window || a.has_window;
  return e;
}

QString dbl(const CompiledExpr& a) { return QStringLiteral("CAST(%1 AS DOUBLE)").arg(a.sql); }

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
Build unary_double(const QString& fn, const QString& guard = {}) {
  return [fn, guard](ExprCompiler&, const Args& a, int) {
    const QString x = dbl(a[0]);
    const QString call = QStringLiteral("%1(%2)").arg(fn, x);
    if (guard.isEmpty()) return ex(call, LangType::Decimal, a);
    return ex(QStringLiteral("CASE WHEN %1 THEN %2 END").arg(QString(guard).replace("%x", x), call), LangType::Decimal,
              a);
  };
}

Build keep_int(const QString& fn) {
  return [fn](ExprCompiler&, const Args& a, int) {
    if (a[0].type == LangType::Integer) return ex(a[0].sql, LangType::Integer, a);
    return ex(QStringLiteral("%1(%2)").arg(fn, dbl(a[0])), LangType::Decimal, a);
  };
}

Build text_fn(const QString& fn, LangType result) {
  return [fn, result](ExprCompiler&, const Args& a, int) {
    return ex(QStringLiteral("%1(%2)").arg(fn, sqls(a).join(", ")), result, a);
  };
}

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
    const QString w = QStringLiteral("%1(%2) OVER ()").arg(fn, a[0].sql);
    if (keep_type && a[0].type == LangType::Integer)
      return window(QStringLiteral("CAST(%1 AS BIGINT)").arg(w), LangType::Integer);
    if (keep_type && a[0].type != LangType::Decimal) return window(w, a[0].type);
    return window(QStringLiteral("CAST(%1 AS DOUBLE)").arg(w), LangType::Decimal);
  };
}

qint64 const_int(ExprCompiler& c, const Args& a, int i, qint64 fallback, const QString& fn, int pos) {
  if (i >= a.size()) return fallback;
  if (a[i].constant.typeId() != QMetaType::LongLong)
    c.fail("TypeError", QStringLiteral("%1 at %2 needs a whole number written as a value").arg(fn).arg(pos), pos);
  return a[i].constant.toLongLong();
}

QString time_unit(ExprCompiler& c, const Args& a, int i, const QString& fn, int pos) {
  static const QStringList units = {"second", "minute", "hour", "day", "week", "month", "quarter", "year"};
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

CompiledExpr unify(ExprCompiler& c, const CompiledExpr& a, const CompiledExpr& b, const QString& fn, int pos,
                   QString* sa, QString* sb) {
  *sa = a.sql;
  *sb = b.sql;
  if (a.type == b.type || b.type == LangType::Null) return ex({}, a.type);
  if (a.type == LangType::Null) return ex({}, b.type);
  if (is_numeric(a.type) && is_numeric(b.type)) {
    *sa = dbl(a);
    *sb = dbl(b);
    return ex({}, LangType::Decimal);
  }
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

CompiledExpr list_stat(const Args& a, const QString& fn, LangType type) {
  QStringList items;
  for (const auto& x : a) items << (type == LangType::Integer ? x.sql : dbl(x));
  const QString sql = QStringLiteral("%1([%2])").arg(fn, items.join(", "));
  return ex(type == LangType::Integer ? QStringLiteral("CAST(%1 AS BIGINT)").arg(sql) : sql, type, a);
}

QList<FuncDef> build_catalogue() {
  QList<FuncDef> f;
  auto def = [](const QString& name, const QString& cat, const QString& ret, const QString& desc,
                QList<FuncParam> params) {
    FuncDef d;
    d.name = name;
    d.category = cat;
    d.return_type = ret;
    d.description = desc;
    d.params = std::move(params);
    return d;
  };
  auto add = [&f, &def](const QString& name, const QString& cat, const QString& ret, const QString& desc,
                        QList<FuncParam> params, Build build, bool col = false) {
    FuncDef d = def(name, cat, ret, desc, std::move(params));
    d.build = build;
    d.column_function = col;
    f.append(d);
  };
  auto add_nodes = [&f, &def](const QString& name, const QString& cat, const QString& ret, const QString& desc,
                              QList<FuncParam> params,
                              std::function<CompiledExpr(ExprCompiler&, const std::vector<ExprNodePtr>&, int)> b) {
    FuncDef d = def(name, cat, ret, desc, std::move(params));
    d.build_nodes = b;
    f.append(d);
  };

  // MATH
  const QString M = "MATH";
  add("ADD", M, N, "Adds numbers; empty when any is empty. Example: ADD(col[price], col[tax])",
      {P("*!numbers", N, "numbers to add")}, fold("+"));
  add("SUBTRACT", M, N, "Subtracts b from a. Example: SUBTRACT(col[total], col[discount])",
      {P("!a", N, "number"), P("!b", N, "number to subtract")}, binary("-"));
  add("MULTIPLY", M, N, "Multiplies numbers. Example: MULTIPLY(col[qty], col[price])",
      {P("*!numbers", N, "numbers to multiply")}, fold("*"));
  add("DIVIDE", M, "Decimal", "Divides a by b; empty when b is 0. Example: DIVIDE(col[total], col[count])",
      {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("/"));
  add("MOD", M, N, "Remainder of a divided by b, with the sign of b. Example: MOD(col[n], 2)",
      {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("%"));
  add("POWER", M, "Decimal", "Raises base to exponent. Example: POWER(col[x], 2)",
      {P("!base", N, "base"), P("!exponent", N, "exponent")}, binary("**"));
  add("ABS", M, N, "Absolute value. Example: ABS(col[change])", {P("!x", N, "number")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("abs(%1)").arg(a[0].sql),
                  a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal, a);
      });
  add("ROUND", M, N, "Rounds to the given digits, halves to even. Example: ROUND(col[price], 2)",
      {P("!x", N, "number"), P("digits", "Integer", "digits after the point (default 0)")},
      [](ExprCompiler&, const Args& a, int) {
        const QString d = a.size() > 1 ? QStringLiteral("CAST(%1 AS INTEGER)").arg(a[1].sql) : QStringLiteral("0");
        const QString r = QStringLiteral("round_even(%1, %2)").arg(dbl(a[0]), d);
        if (a[0].type == LangType::Integer)
          return ex(QStringLiteral("CAST(%1 AS BIGINT)").arg(r), LangType::Integer, a);
        return ex(r, LangType::Decimal, a);
      });
  add("FLOOR", M, N, "Largest whole number not above x. Example: FLOOR(col[x])", {P("!x", N, "number")},
      keep_int("floor"));
  add("CEIL", M, N, "Smallest whole number not below x. Example: CEIL(col[x])", {P("!x", N, "number")},
      keep_int("ceil"));
  add("TRUNC", M, N, "Drops the fraction. Example: TRUNC(col[x])", {P("!x", N, "number")}, keep_int("trunc"));
  add("SIGN", M, "Integer", "-1, 0 or 1 by the sign of x. Example: SIGN(col[change])", {P("!x", N, "number")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(sign(%1) AS BIGINT)").arg(dbl(a[0])), LangType::Integer, a);
      });
  add("SQRT", M, "Decimal", "Square root; empty for negative numbers. Example: SQRT(col[area])", {P("!x", N, "number")},
      unary_double("sqrt", "%x >= 0"));
  add("EXP", M, "Decimal", "e raised to x. Example: EXP(col[x])", {P("!x", N, "number")}, unary_double("exp"));
  add("LN", M, "Decimal", "Natural logarithm; empty for x <= 0. Example: LN(col[x])", {P("!x", N, "number")},
      unary_double("ln", "%x > 0"));
  add("LOG10", M, "Decimal", "Base-10 logarithm; empty for x <= 0. Example: LOG10(col[x])", {P("!x", N, "number")},
      unary_double("log10", "%x > 0"));
  add("LOG", M, "Decimal", "Logarithm of x to the given base. Example: LOG(col[x], 2)",
      {P("!x", N, "number"), P("!base", N, "base")}, [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CASE WHEN %1 > 0 AND %2 > 0 AND %2 <> 1 THEN ln(%1) / ln(%2) END")
                      .arg(dbl(a[0]), dbl(a[1])),
                  LangType::Decimal, a);
      });
  add("SIN", M, "Decimal", "Sine of x in radians. Example: SIN(col[angle])", {P("!x", N, "radians")},
      unary_double("sin"));
  add("COS", M, "Decimal", "Cosine of x in radians. Example: COS(col[angle])", {P("!x", N, "radians")},
      unary_double("cos"));
  add("TAN", M, "Decimal", "Tangent of x in radians. Example: TAN(col[angle])", {P("!x", N, "radians")},
      unary_double("tan"));
  add("ASIN", M, "Decimal", "Arc sine; empty outside -1..1. Example: ASIN(col[x])", {P("!x", N, "number")},
      unary_double("asin", "%x BETWEEN -1 AND 1"));
  add("ACOS", M, "Decimal", "Arc cosine; empty outside -1..1. Example: ACOS(col[x])", {P("!x", N, "number")},
      unary_double("acos", "%x BETWEEN -1 AND 1"));
  add("ATAN", M, "Decimal", "Arc tangent. Example: ATAN(col[x])", {P("!x", N, "number")}, unary_double("atan"));
  add("ATAN2", M, "Decimal", "Angle of the point (x, y). Example: ATAN2(col[y], col[x])",
      {P("!y", N, "y"), P("!x", N, "x")}, [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("atan2(%1, %2)").arg(dbl(a[0]), dbl(a[1])), LangType::Decimal, a);
      });
  add("PI", M, "Decimal", "The number pi. Example: PI()", {},
      [](ExprCompiler&, const Args&, int) { return ex("pi()", LangType::Decimal); });
  add("CLIP", M, N, "Limits x to lower and upper (either may be left out). Example: CLIP(col[score], 0, 100)",
      {P("!x", N, "number"), P("lower", N, "lower bound"), P("upper", N, "upper bound")},
      [](ExprCompiler&, const Args& a, int) {
        const bool ints = all_int(a);
        auto v = [&](int i) { return ints ? a[i].sql : dbl(a[i]); };
        QString s = v(0);
        if (a.size() > 1) s = QStringLiteral("greatest(%1, %2)").arg(s, v(1));
        if (a.size() > 2) s = QStringLiteral("least(%1, %2)").arg(s, v(2));
        return ex(QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 END").arg(v(0), s),
                  ints ? LangType::Integer : LangType::Decimal, a);
      });

  // TEXT
  const QString T = "TEXT";
  add("APPEND", T, "Text",
      "Joins the text forms of values; empty values count as no text. Example: APPEND(col[first], ' ', col[last])",
      {P("*!texts", "Any", "values to join")}, [](ExprCompiler& c, const Args& a, int) {
        QStringList parts;
        for (const auto& x : a) parts << c.text_form(x);
        return ex(QStringLiteral("concat(%1)").arg(parts.join(", ")), LangType::Text, a);
      });
  add("LEFT", T, "Text", "First count characters. Example: LEFT(col[code], 3)",
      {P("!text", "Text", "text"), P("!count", "Integer", "number of characters")}, text_fn("left", LangType::Text));
  add("RIGHT", T, "Text", "Last count characters. Example: RIGHT(col[code], 2)",
      {P("!text", "Text", "text"), P("!count", "Integer", "number of characters")}, text_fn("right", LangType::Text));
  add("MID", T, "Text", "count characters from start (1 = first). Example: MID(col[code], 2, 3)",
      {P("!text", "Text", "text"), P("!start", "Integer", "first position, from 1"),
       P("!count", "Integer", "number of characters")},
      text_fn("substring", LangType::Text));
  add("LEN", T, "Integer", "Number of characters. Example: LEN(col[name])", {P("!text", "Text", "text")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(length(%1) AS BIGINT)").arg(a[0].sql), LangType::Integer, a);
      });
  add("UPPER", T, "Text", "Upper case. Example: UPPER(col[name])", {P("!text", "Text", "text")},
      text_fn("upper", LangType::Text));
  add("LOWER", T, "Text", "Lower case. Example: LOWER(col[name])", {P("!text", "Text", "text")},
      text_fn("lower", LangType::Text));
  add("PROPER", T, "Text", "Each word capitalised. Example: PROPER(col[name])", {P("!text", "Text", "text")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral(
                      "list_aggregate(list_transform(string_split(lower(%1), ' '), lambda w: upper(w[1]) || w[2:]), "
                      "'string_agg', ' ')")
                      .arg(a[0].sql),
                  LangType::Text, a);
      });
  add("TRIM", T, "Text", "Removes blanks at both ends. Example: TRIM(col[name])", {P("!text", "Text", "text")},
      text_fn("trim", LangType::Text));
  add("LTRIM", T, "Text", "Removes blanks at the start. Example: LTRIM(col[name])", {P("!text", "Text", "text")},
      text_fn("ltrim", LangType::Text));
  add("RTRIM", T, "Text", "Removes blanks at the end. Example: RTRIM(col[name])", {P("!text", "Text", "text")},
      text_fn("rtrim", LangType::Text));
  add("REPLACE", T, "Text",
      "Replaces every occurrence of old by new (no patterns). Example: REPLACE(col[phone], '-', '')",
      {P("!text", "Text", "text"), P("!old", "Text", "text to find"), P("!new", "Text", "replacement")},
      text_fn("replace", LangType::Text));
  add("FIND", T, "Integer", "Position of sub in text (1 = first), 0 when absent. Example: FIND(col[email], '@')",
      {P("!text", "Text", "text"), P("!sub", "Text", "text to find")}, [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(instr(%1, %2) AS BIGINT)").arg(a[0].sql, a[1].sql), LangType::Integer, a);
      });
  add("CONTAINS", T, "Boolean", "True when text contains sub. Example: CONTAINS(col[name], 'Ltd')",
      {P("!text", "Text", "text"), P("!sub", "Text", "text to find")}, text_fn("contains", LangType::Boolean));
  add("STARTSWITH", T, "Boolean", "True when text starts with prefix. Example: STARTSWITH(col[code], 'A')",
      {P("!text", "Text", "text"), P("!prefix", "Text", "prefix")}, text_fn("starts_with", LangType::Boolean));
  add("ENDSWITH", T, "Boolean", "True when text ends with suffix. Example: ENDSWITH(col[file], '.csv')",
      {P("!text", "Text", "text"), P("!suffix", "Text", "suffix")}, text_fn("ends_with", LangType::Boolean));
  add("SPLIT_PART", T, "Text",
      "The index-th part (1 = first) of text split at separator. Example: SPLIT_PART(col[path], '/', 2)",
      {P("!text", "Text", "text"), P("!separator", "Text", "separator"), P("!index", "Integer", "part number, from 1")},
      text_fn("split_part", LangType::Text));
  add("REPEAT", T, "Text", "text repeated count times. Example: REPEAT('-', 10)",
      {P("!text", "Text", "text"), P("!count", "Integer", "repetitions")}, [](ExprCompiler&, const Args& a, int) {
        return ex(
            QStringLiteral("CASE WHEN %2 > 1000000 THEN error('REPEAT: count above 1,000,000') ELSE repeat(%1, %2) END")
                .arg(a[0].sql, a[1].sql),
            LangType::Text, a);
      });
  add("PAD_LEFT", T, "Text",
      "Pads text on the left to width with fill (default a blank). Example: PAD_LEFT(col[id], 5, '0')",
      {P("!text", "Text", "text"), P("!width", "Integer", "width"), P("fill", "Text", "fill character")},
      [](ExprCompiler&, const Args& a, int) {
        const QString fill =
            a.size() > 2 ? QStringLiteral("coalesce(NULLIF(%1, ''), ' ')").arg(a[2].sql) : QStringLiteral("' '");
        return ex(
            QStringLiteral("CASE WHEN length(%1) >= %2 THEN %1 WHEN %2 > 1000000 THEN error('PAD_LEFT: width above "
                           "1,000,000') ELSE lpad(%1, CAST(%2 AS INTEGER), %3) END")
                .arg(a[0].sql, a[1].sql, fill),
            LangType::Text, a);
      });
  add("TEXT", T, "Text", "The value's text form. Example: TEXT(col[amount])", {P("!value", "Any", "value")},
      [](ExprCompiler& c, const Args& a, int) { return ex(c.text_form(a[0]), LangType::Text, a); });
  add("NUMBER", T, "Decimal",
      "The number a text holds; empty when it is not a number. Example: NUMBER(col[amount_text])",
      {P("!text", "Text", "text")}, [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("TRY_CAST(trim(%1) AS DOUBLE)").arg(a[0].sql), LangType::Decimal, a);
      });

  // STATISTICS
  const QString S = "STATISTICS";
  add("ROW_SUM", S, N, "Sum of the values of a row, empty values left out. Example: ROW_SUM(col[q1], col[q2])",
      {P("*!values", N, "values")}, [](ExprCompiler&, const Args& a, int) {
        CompiledExpr e = list_stat(a, "list_sum", all_int(a) ? LangType::Integer : LangType::Decimal);
        e.sql = QStringLiteral("coalesce(%1, 0)").arg(e.sql);
        return e;
      });
  add("ROW_MEAN", S, "Decimal",
      "Mean of the values of a row, empty values left out. Example: ROW_MEAN(col[q1], col[q2])",
      {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_avg", LangType::Decimal); });
  add("ROW_MIN", S, N, "Smallest value of a row. Example: ROW_MIN(col[q1], col[q2])", {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) {
        return list_stat(a, "list_min", all_int(a) ? LangType::Integer : LangType::Decimal);
      });
  add("ROW_MAX", S, N, "Largest value of a row. Example: ROW_MAX(col[q1], col[q2])", {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) {
        return list_stat(a, "list_max", all_int(a) ? LangType::Integer : LangType::Decimal);
      });
  add("ROW_COUNT", S, "Integer", "Number of non-empty values of a row. Example: ROW_COUNT(col[a], col[b])",
      {P("*!values", "Any", "values")}, [](ExprCompiler&, const Args& a, int) {
        QStringList parts;
        for (const auto& x : a) parts << QStringLiteral("CAST(%1 IS NOT NULL AS BIGINT)").arg(x.sql);
        return ex(QStringLiteral("(%1)").arg(parts.join(" + ")), LangType::Integer, a);
      });
  add("ROW_MEDIAN", S, "Decimal",
      "Median of the values of a row, empty values left out. Example: ROW_MEDIAN(col[a], col[b], col[c])",
      {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_median", LangType::Decimal); });
  add("COL_SUM", S, N, "Sum of the whole column. Example: COL_SUM(col[sales])", {P("!column", N, "column")},
      col_agg("sum", true, "COL_SUM"), true);
  add("COL_MEAN", S, "Decimal", "Mean of the whole column. Example: COL_MEAN(col[sales])", {P("!column", N, "column")},
      col_agg("avg", false, "COL_MEAN"), true);
  add("COL_MEDIAN", S, "Decimal", "Median of the whole column. Example: COL_MEDIAN(col[sales])",
      {P("!column", N, "column")}, col_agg("median", false, "COL_MEDIAN"), true);
  add("COL_MIN", S, N, "Smallest value of the column. Example: COL_MIN(col[sales])", {P("!column", N, "column")},
      col_agg("min", true, "COL_MIN"), true);
  add("COL_MAX", S, N, "Largest value of the column. Example: COL_MAX(col[sales])", {P("!column", N, "column")},
      col_agg("max", true, "COL_MAX"), true);
  add("COL_STD", S, "Decimal", "Sample standard deviation of the column. Example: COL_STD(col[sales])",
      {P("!column", N, "column")}, col_agg("stddev_samp", false, "COL_STD"), true);
  add(
      "COL_COUNT", S, "Integer", "Number of non-empty values in the column. Example: COL_COUNT(col[email])",
      {P("!column", "Any", "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "COL_COUNT", pos);
        return window(QStringLiteral("count(%1) OVER ()").arg(a[0].sql), LangType::Integer);
      },
      true);
  add(
      "ZSCORE", S, "Decimal", "(value - column mean) / column standard deviation. Example: ZSCORE(col[score])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "ZSCORE", pos);
        const QString x = dbl(a[0]);
        return window(QStringLiteral("((%1 - avg(%1) OVER ()) / NULLIF(stddev_samp(%1) OVER (), 0))").arg(x),
                      LangType::Decimal);
      },
      true);
  add(
      "RANK", S, "Integer",
      "Rank in the column (1 = first, ties share the lowest rank). Example: RANK(col[score], False)",
      {P("!column", N, "column"), P("ascending", "Boolean", "True (default) for smallest first")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "RANK", pos);
        bool asc = true;
        if (a.size() > 1) {
          if (a[1].constant.typeId() != QMetaType::Bool)
            c.fail("TypeError", QStringLiteral("RANK at %1 needs ascending written as True or False").arg(pos), pos);
          asc = a[1].constant.toBool();
        }
        return window(
            QStringLiteral("CASE WHEN %1 IS NOT NULL THEN CAST(rank() OVER (ORDER BY %1 %2 NULLS LAST) AS BIGINT) END")
                .arg(a[0].sql, asc ? "ASC" : "DESC"),
            LangType::Integer);
      },
      true);
  add(
      "PERCENT_RANK", S, "Decimal", "Relative rank from 0 to 1. Example: PERCENT_RANK(col[score])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "PERCENT_RANK", pos);
        return window(QStringLiteral(
                          "CASE WHEN %1 IS NOT NULL THEN percent_rank() OVER (PARTITION BY %1 IS NULL ORDER BY %1) END")
                          .arg(a[0].sql),
                      LangType::Decimal);
      },
      true);
  add(
      "CUMSUM", S, N, "Running total in row order; empty values stay empty. Example: CUMSUM(col[sales])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "CUMSUM", pos);
        const bool ints = a[0].type == LangType::Integer;
        return window(
            QStringLiteral("CASE WHEN %1 IS NOT NULL THEN CAST(sum(%1) OVER (%2 ROWS BETWEEN UNBOUNDED PRECEDING AND "
                           "CURRENT ROW) AS %3) END")
                .arg(a[0].sql, c.window_order(), ints ? "BIGINT" : "DOUBLE"),
            ints ? LangType::Integer : LangType::Decimal);
      },
      true);
  add(
      "PCT_CHANGE", S, "Decimal", "Change from the previous row as a fraction. Example: PCT_CHANGE(col[price])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "PCT_CHANGE", pos);
        return window(QStringLiteral("(%1 / NULLIF(lag(%1) OVER (%2), 0) - 1)").arg(dbl(a[0]), c.window_order()),
                      LangType::Decimal);
      },
      true);
  auto shift = [](bool lag_fn) {
    return [lag_fn](ExprCompiler& c, const Args& a, int pos) {
      const QString fn = lag_fn ? "LAG" : "LEAD";
      no_nested_window(c, a, fn, pos);
      qint64 k = const_int(c, a, 1, 1, fn, pos);
      bool use_lag = lag_fn;
      if (k < 0) {
        k = -k;
        use_lag = !use_lag;
      }
      CompiledExpr e = window(
          QStringLiteral("%1(%2, %3) OVER (%4)").arg(use_lag ? "lag" : "lead", a[0].sql).arg(k).arg(c.window_order()),
          a[0].type);
      return e;
    };
  };
  add("LAG", S, "Any", "Value periods rows earlier (default 1). Example: LAG(col[price], 1)",
      {P("!column", "Any", "column"), P("periods", "Integer", "rows back")}, shift(true), true);
  add("LEAD", S, "Any", "Value periods rows later (default 1). Example: LEAD(col[price], 1)",
      {P("!column", "Any", "column"), P("periods", "Integer", "rows ahead")}, shift(false), true);
  add(
      "ROLLING_MEAN", S, "Decimal",
      "Mean of the last window rows, empty until window values are there. Example: ROLLING_MEAN(col[price], 7)",
      {P("!column", N, "column"), P("!window", "Integer", "rows in the window")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "ROLLING_MEAN", pos);
        const qint64 k = const_int(c, a, 1, 1, "ROLLING_MEAN", pos);
        if (k < 1) c.fail("TypeError", QStringLiteral("ROLLING_MEAN at %1 needs a window of at least 1").arg(pos), pos);
        const QString w =
            QStringLiteral("OVER (%1 ROWS BETWEEN %2 PRECEDING AND CURRENT ROW)").arg(c.window_order()).arg(k - 1);
        return window(
            QStringLiteral("CASE WHEN count(%1) %2 = %3 THEN avg(%4) %2 END").arg(a[0].sql, w).arg(k).arg(dbl(a[0])),
            LangType::Decimal);
      },
      true);

  // DATETIME
  const QString D = "DATETIME";
  add("NOW", D, "DateTime", "The current local date and time. Example: NOW()", {},
      [](ExprCompiler& c, const Args&, int) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return ex(c.bind(now, "TIMESTAMP"), LangType::DateTime);
      });
  add("TODAY", D, "DateTime", "Today's local date at 00:00. Example: TODAY()", {},
      [](ExprCompiler& c, const Args&, int) {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00";
        return ex(c.bind(today, "TIMESTAMP"), LangType::DateTime);
      });
  auto part = [](const QString& fn) {
    return [fn](ExprCompiler&, const Args& a, int) {
      return ex(QStringLiteral("CAST(%1(%2) AS BIGINT)").arg(fn, a[0].sql), LangType::Integer, a);
    };
  };
  add("YEAR", D, "Integer", "Year of a date. Example: YEAR(col[order_date])", {P("!date", "DateTime", "date")},
      part("year"));
  add("MONTH", D, "Integer", "Month (1-12). Example: MONTH(col[order_date])", {P("!date", "DateTime", "date")},
      part("month"));
  add("DAY", D, "Integer", "Day of the month. Example: DAY(col[order_date])", {P("!date", "DateTime", "date")},
      part("day"));
  add("HOUR", D, "Integer", "Hour (0-23). Example: HOUR(col[time])", {P("!date", "DateTime", "date")}, part("hour"));
  add("MINUTE", D, "Integer", "Minute (0-59). Example: MINUTE(col[time])", {P("!date", "DateTime", "date")},
      part("minute"));
  add("SECOND", D, "Integer", "Second (0-59). Example: SECOND(col[time])", {P("!date", "DateTime", "date")},
      part("second"));
  add("WEEKDAY", D, "Integer", "Day of the week, 0 = Monday. Example: WEEKDAY(col[order_date])",
      {P("!date", "DateTime", "date")}, [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(isodow(%1) - 1 AS BIGINT)").arg(a[0].sql), LangType::Integer, a);
      });
  add("WEEK", D, "Integer", "ISO week number. Example: WEEK(col[order_date])", {P("!date", "DateTime", "date")},
      part("weekofyear"));
  add("QUARTER", D, "Integer", "Quarter (1-4). Example: QUARTER(col[order_date])", {P("!date", "DateTime", "date")},
      part("quarter"));
  add("DATE", D, "DateTime",
      "The date of year, month and day; empty when there is no such date. Example: DATE(2024, 1, 31)",
      {P("!year", "Integer", "year"), P("!month", "Integer", "month"), P("!day", "Integer", "day")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("try(make_timestamp(%1, %2, %3, 0, 0, 0))").arg(a[0].sql, a[1].sql, a[2].sql),
                  LangType::DateTime, a);
      });
  add("TO_DATE", D, "DateTime", "Reads a date from text, by format when given. Example: TO_DATE(col[day], '%d/%m/%Y')",
      {P("!text", "Text", "text"), P("format", "Text", "strftime format")},
      [](ExprCompiler& c, const Args& a, int pos) {
        if (a.size() > 1) {
          literal_format(c, a[1], "TO_DATE", pos);
          return ex(QStringLiteral("try_strptime(%1, %2)").arg(a[0].sql, a[1].sql), LangType::DateTime, a);
        }
        return ex(DateTimeText::sql_any(a[0].sql), LangType::DateTime, a);
      });
  add("DATE_FORMAT", D, "Text", "Writes a date as text by format. Example: DATE_FORMAT(col[day], '%Y-%m')",
      {P("!date", "DateTime", "date"), P("!format", "Text", "strftime format")},
      [](ExprCompiler& c, const Args& a, int pos) {
        literal_format(c, a[1], "DATE_FORMAT", pos);
        return ex(QStringLiteral("strftime(%1, %2)").arg(a[0].sql, a[1].sql), LangType::Text, a);
      });
  add("DATE_ADD", D, "DateTime", "Adds amount units (second ... year) to a date. Example: DATE_ADD(col[day], 7, 'day')",
      {P("!date", "DateTime", "date"), P("!amount", "Integer", "amount"),
       P("!unit", "Text", "second, minute, hour, day, week, month or year")},
      [](ExprCompiler& c, const Args& a, int pos) {
        const QString u = time_unit(c, a, 2, "DATE_ADD", pos);
        const QString amount = u == "second" ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(a[1].sql)
                                             : QStringLiteral("CAST(%1 AS INTEGER)").arg(a[1].sql);
        const QString span = u == "quarter" ? QStringLiteral("to_months(3 * %1)").arg(amount)
                                            : QStringLiteral("to_%1s(%2)").arg(u, amount);
        return ex(QStringLiteral("(%1 + %2)").arg(a[0].sql, span), LangType::DateTime, a);
      });
  add("DATE_DIFF", D, "Integer",
      "Number of unit boundaries between start and end. Example: DATE_DIFF('day', col[start], col[end])",
      {P("!unit", "Text", "second ... year"), P("!start", "DateTime", "start"), P("!end", "DateTime", "end")},
      [](ExprCompiler& c, const Args& a, int pos) {
        const QString u = time_unit(c, a, 0, "DATE_DIFF", pos);
        return ex(QStringLiteral("CAST(date_diff('%1', %2, %3) AS BIGINT)").arg(u, a[1].sql, a[2].sql),
                  LangType::Integer, a);
      });
  add("START_OF", D, "DateTime", "Start of the date's unit (day, month, ...). Example: START_OF(col[day], 'month')",
      {P("!date", "DateTime", "date"), P("!unit", "Text", "second ... year")},
      [](ExprCompiler& c, const Args& a, int pos) {
        const QString u = time_unit(c, a, 1, "START_OF", pos);
        return ex(QStringLiteral("CAST(date_trunc('%1', %2) AS TIMESTAMP)").arg(u, a[0].sql), LangType::DateTime, a);
      });

  // LOGIC
  const QString L = "LOGIC";
  add("IF", L, "Any", "then when condition holds, else otherwise. Example: IF(col[qty] > 10, 'bulk', 'single')",
      {P("!condition", "Boolean", "condition"), P("!then", "Any", "value when true"),
       P("!else", "Any", "value when false")},
      [](ExprCompiler& c, const Args& a, int pos) {
        QString t, e;
        CompiledExpr r = unify(c, a[1], a[2], "IF", pos, &t, &e);
        r.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.as_predicate(a[0], pos), t, e);
        for (const auto& x : a) r.has_window = r.has_window || x.has_window;
        return r;
      });
  auto logic = [](const QString& op) {
    return [op](ExprCompiler& c, const Args& a, int pos) {
      QStringList parts;
      for (const auto& x : a) parts << c.as_predicate(x, pos);
      CompiledExpr e = ex(QStringLiteral("(%1)").arg(parts.join(" " + op + " ")), LangType::Boolean, a);
      e.nonnull = true;
      return e;
    };
  };
  add("AND", L, "Boolean", "True when every condition holds. Example: AND(col[a] > 1, col[b] < 2)",
      {P("*!conditions", "Boolean", "conditions")}, logic("AND"));
  add("OR", L, "Boolean", "True when any condition holds. Example: OR(col[a] > 1, col[b] < 2)",
      {P("*!conditions", "Boolean", "conditions")}, logic("OR"));
  add("NOT", L, "Boolean", "The opposite of a condition. Example: NOT(col[active])",
      {P("!condition", "Boolean", "condition")}, [](ExprCompiler& c, const Args& a, int pos) {
        CompiledExpr e = ex(QStringLiteral("(NOT %1)").arg(c.as_predicate(a[0], pos)), LangType::Boolean, a);
        e.nonnull = true;
        return e;
      });
  add("ISBLANK", L, "Boolean", "True for an empty value. Example: ISBLANK(col[email])", {P("!value", "Any", "value")},
      [](ExprCompiler& c, const Args& a, int) {
        CompiledExpr e = ex(c.missing_test(a[0]), LangType::Boolean, a);
        e.nonnull = true;
        return e;
      });
  add("IFBLANK", L, "Any", "replacement when value is empty, else value. Example: IFBLANK(col[city], 'unknown')",
      {P("!value", "Any", "value"), P("!replacement", "Any", "replacement")},
      [](ExprCompiler& c, const Args& a, int pos) {
        QString v, r;
        CompiledExpr out = unify(c, a[0], a[1], "IFBLANK", pos, &v, &r);
        out.sql = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(c.missing_test(a[0]), r, v);
        out.has_window = a[0].has_window || a[1].has_window;
        return out;
      });
  auto cmp = [](const QString& op) {
    return [op](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
      return c.compare_nodes(op, n[0], n[1], pos);
    };
  };
  add_nodes("EQUAL", L, "Boolean", "True when a equals b. Example: EQUAL(col[a], col[b])",
            {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("=="));
  add_nodes("GREATER", L, "Boolean", "True when a is greater than b. Example: GREATER(col[a], 10)",
            {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp(">"));
  add_nodes("LESS", L, "Boolean", "True when a is less than b. Example: LESS(col[a], 10)",
            {P("!a", "Any", "value"), P("!b", "Any", "value")}, cmp("<"));
  add_nodes("BETWEEN", L, "Boolean", "True when low <= value <= high. Example: BETWEEN(col[age], 18, 65)",
            {P("!value", "Any", "value"), P("!low", "Any", "lowest"), P("!high", "Any", "highest")},
            [](ExprCompiler& c, const std::vector<ExprNodePtr>& n, int pos) {
              const CompiledExpr lo = c.compare_nodes(">=", n[0], n[1], pos);
              const CompiledExpr hi = c.compare_nodes("<=", n[0], n[2], pos);
              CompiledExpr e = ex(QStringLiteral("(%1 AND %2)").arg(lo.sql, hi.sql), LangType::Boolean, {lo, hi});
              e.nonnull = true;
              return e;
            });
  add_nodes("IN", L, "Boolean", "True when value equals one of the choices. Example: IN(col[city], 'Paris', 'Rome')",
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
  return f;
}

bool accepts(const QString& types, LangType t) {
  if (t == LangType::Null || t == LangType::Any || types.contains("Any")) return true;
  const QStringList list = types.split(", ");
  if (list.contains(to_string(t))) return true;
  return t == LangType::Integer && list.contains("Decimal");
}

}  // namespace

QStringList FuncDef::param_entry(int i) const {
  const FuncParam& p = params[i];
  return {QString(p.repeatable ? "*" : "") + (p.required ? "!" : "") + p.name, p.types, p.description};
}

const QList<FuncDef>& FunctionCatalogue::all() {
  static const QList<FuncDef> catalogue = build_catalogue();
  return catalogue;
}

const FuncDef* FunctionCatalogue::find(const QString& upper_name) {
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    for (int i = 0; i < all().size(); ++i) h.insert(all()[i].name, i);
    return h;
  }();
  const auto it = index.constFind(upper_name);
  return it == index.constEnd() ? nullptr : &all()[*it];
}

QList<TVXFunction> FunctionCatalogue::records() {
  QList<TVXFunction> out;
  for (const FuncDef& f : all()) {
    TVXFunction r;
    r.name = f.name;
    r.category = f.category;
    r.description = f.description;
    r.return_type = f.return_type;
    r.help_url = help_url(f.name);
    for (int i = 0; i < f.params.size(); ++i) r.arr_param.append(f.param_entry(i));
    out.append(r);
  }
  return out;
}

QString FunctionCatalogue::help_page_path() { return CoreDef::CONFIG_HOME() + QStringLiteral("/docs/formula.html"); }

QString FunctionCatalogue::help_url(const QString& name) {
  return QUrl::fromLocalFile(help_page_path()).toString() + QLatin1Char('#') + name;
}

QString FunctionCatalogue::help_page_html() {
  QString html = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Formula functions</title></head><body>\n"
      "<h1>Formula functions</h1>\n<p>Columns are written col[name]; parameters marked ! are required, * may "
      "repeat.</p>\n");
  QString category;
  for (const FuncDef& f : all()) {
    if (f.category != category) {
      category = f.category;
      html += QStringLiteral("<h2>%1</h2>\n").arg(category.toHtmlEscaped());
    }
    QStringList params;
    for (int i = 0; i < f.params.size(); ++i) params << f.param_entry(i).first();
    html += QStringLiteral("<h3 id=\"%1\">%1(%2) &rarr; %3</h3>\n<p>%4</p>\n<ul>\n")
                .arg(f.name.toHtmlEscaped(), params.join(", ").toHtmlEscaped(), f.return_type.toHtmlEscaped(),
                     f.description.toHtmlEscaped());
    for (const FuncParam& p : f.params)
      html += QStringLiteral("<li><b>%1</b> (%2): %3</li>\n")
                  .arg(p.name.toHtmlEscaped(), p.types.toHtmlEscaped(), p.description.toHtmlEscaped());
    html += QStringLiteral("</ul>\n");
  }
  return html + QStringLiteral("</body></html>\n");
}

void FunctionCatalogue::write_help_page() {
  const QString path = help_page_path();
  const QByteArray content = help_page_html().toUtf8();
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return;
  existing.close();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
    throw Error(QStringLiteral("Could not write the formula help page %1").arg(path));
}

CompiledExpr FunctionCatalogue::compile_call(ExprCompiler& c, const FuncDef& def, const ExprNodePtr& call) {
  const auto& nodes = call->kids;
  const int n = int(nodes.size());
  int required = 0;
  for (const auto& p : def.params) required += p.required ? 1 : 0;
  const bool repeat = !def.params.isEmpty() && def.params.last().repeatable;
  for (const auto& node : nodes)  // a missing parameter mark is reported before any count or type problem
    if (node->kind == ExprNode::Kind::Placeholder)
      c.fail("SyntaxError", QStringLiteral("Missing parameter %1").arg(node->text), node->pos);
  if (n < required) {
    const QString missing = def.params.value(n).name;
    c.fail("TypeError", QStringLiteral("%1 at %2 needs parameter '%3'").arg(def.name).arg(call->pos).arg(missing),
           call->pos);
  }
  if (!repeat && n > def.params.size())
    c.fail("TypeError",
           QStringLiteral("%1 at %2 takes at most %3 arguments").arg(def.name).arg(call->pos).arg(def.params.size()),
           call->pos);
  if (def.build_nodes) {
    for (const auto& node : nodes)
      if (node->kind == ExprNode::Kind::List)
        c.fail("SyntaxError", QStringLiteral("A list is not a value (at %1)").arg(node->pos), node->pos);
    return def.build_nodes(c, nodes, call->pos);
  }
  QList<CompiledExpr> args;
  for (int i = 0; i < n; ++i) {
    const FuncParam& p = def.params[qMin(i, int(def.params.size()) - 1)];
    CompiledExpr a = c.compile(nodes[i]);
    if (a.type == LangType::Null) {  // an untyped NULL leaves DuckDB unable to pick the function
      static const QHash<QString, QString> sql_types = {{"Integer", "BIGINT"},
                                                        {"Decimal", "DOUBLE"},
                                                        {"Text", "VARCHAR"},
                                                        {"DateTime", "TIMESTAMP"},
                                                        {"Boolean", "BOOLEAN"}};
      const QString first = p.types.section(", ", 0, 0);
      if (sql_types.contains(first)) {
        a.sql = QStringLiteral("CAST(NULL AS %1)").arg(sql_types.value(first));
        a.type = lang_type_of_sql(sql_types.value(first));
      }
    }
    if (!accepts(p.types, a.type))
      c.fail("TypeError",
             QStringLiteral("%1: parameter '%2' at %3 takes %4, not %5")
                 .arg(def.name, p.name)
                 .arg(nodes[i]->pos)
                 .arg(p.types, to_string(a.type)),
             nodes[i]->pos);
    args << a;
  }
  return def.build(c, args, call->pos);
}

}  // namespace tavrixcore::engine::lang
