// The MATH functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>
#include <algorithm>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_python.h"
#include "tavrixcore/engine/lang/python_literals.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

const QString M = "MATH";

// Folds from left to right: three arguments become arith(arith(a0, a1), a2), each step taking its
// type from the one before. A single argument is returned unchanged, and the list must not be
// empty, because a[0] is read without a test.
PyForm py_fold(const QString& op) {
  return [op](PyGen& g, const PyArgs& a) {
    PyVal acc = a[0];
    for (int i = 1; i < a.size(); ++i) acc = g.arith(op, acc, a[i]);
    return acc;
  };
}

PyForm py_binary(const QString& op) {
  return [op](PyGen& g, const PyArgs& a) { return g.arith(op, a[0], a[1]); };
}

// An integer is already whole, so it is returned as it is. Sending it through a float function
// would lose digits above 2^53: 9007199254740993 would come back as 9007199254740992.
PyForm py_keep_int(const QString& fn) {
  return [fn](PyGen& g, const PyArgs& a) { return a[0].type == LangType::Integer ? a[0] : g.ufunc(a, fn); };
}

// A numpy function over the arguments as floats; empty where guard is false.
PyForm py_ufunc(const QString& fn, const QString& guard = QStringLiteral("None")) {
  return [fn, guard](PyGen& g, const PyArgs& a) { return g.ufunc(a, fn, guard); };
}

PyVal py_round(PyGen& g, const PyArgs& a) {
  const bool ints = a[0].type == LangType::Integer;
  // The fourth marker follows the third without a comma because its text brings one along, or is
  // empty. An exact decimal with 2 digits gives `_tvx_round(x, 2, False, True)`; an integer with
  // the digits left out gives `_tvx_round(x, None, True)`.
  return py_val(g.use(py_math, QStringLiteral("_tvx_round(%1, %2, %3%4)")
                                   .arg(a[0].code, a.size() > 1 ? a[1].code : QStringLiteral("None"),
                                        ints ? "True" : "False", a[0].exact ? ", True" : "")),
                ints ? LangType::Integer : LangType::Decimal);
}

// ROUND of an exact decimal to a constant number of digits: exact, halves away from zero as the databases round.
CompiledExpr exact_round(const Args& a) {
  // The caller has checked that a[0] is exact and that the digits, if given, are a whole-number
  // literal. Both matter, since the width and scale of the result are worked out here from these
  // numbers.
  const int p = a[0].exact_width, s = a[0].exact_scale;
  const qint64 d = a.size() > 1 ? a[1].constant.toLongLong() : 0;
  if (d >= s) {  // nothing to round off: the value with the digits asked for, where they fit
    // The added fraction digits widen the type: width 10, scale 2 and d = 4 give width 12, scale
    // 4. If that passes 38 digits the value is returned with its old scale, which loses nothing
    // because no digit had to go.
    const qint64 w = p + d - s;
    return w <= 38 ? ExprCompiler::exact_value(a[0].sql, int(w), int(d), a) : a[0];
  }
  // A negative digit count rounds to tens or hundreds and leaves no fraction, so the scale stops
  // at 0.
  const int keep = int(std::max<qint64>(d, 0));
  // An exact decimal has at most 38 digits, so rounding further left than that changes nothing
  // more.
  const QString digits = QString::number(std::max<qint64>(d, -38));
  // The extra digit in the width is room for a carry. With width 5 and scale 2, 999.99 rounded to
  // 1 digit becomes 1000.0, which needs 5 - 2 + 1 + 1 = 5 digits; without the 1 it would not fit.
  return ExprCompiler::exact_value(QStringLiteral("round(%1, %2)").arg(a[0].sql, digits),
                                   std::min(38, p - s + keep + 1), keep, a);
}

PyVal py_clip(PyGen& g, const PyArgs& a) {
  // One Decimal among x and the bounds makes the result Decimal, as a bound of 0.5 could not be
  // returned as an integer. A bound left out at the end of the call reaches the helper as None.
  const LangType t = all_int(a) ? LangType::Integer : LangType::Decimal;
  return py_val(g.use(py_math, QStringLiteral("_tvx_clip(%1, %2, %3, \"%4\")")
                                   .arg(a[0].code, a.size() > 1 ? a[1].code : QStringLiteral("None"),
                                        a.size() > 2 ? a[2].code : QStringLiteral("None"), kind_of(t))),
                t);
}

// The operators as functions, signs and rounding.
void add_arithmetic(Entries& e) {
  e.add("ADD", M, N, "Adds numbers; empty when any is empty. Example: ADD(col[price], col[tax])",
        {P("*!numbers", N, "numbers to add")}, fold("+"), py_fold("+"));
  e.add("SUBTRACT", M, N, "Subtracts b from a. Example: SUBTRACT(col[total], col[discount])",
        {P("!a", N, "number"), P("!b", N, "number to subtract")}, binary("-"), py_binary("-"));
  e.add("MULTIPLY", M, N, "Multiplies numbers. Example: MULTIPLY(col[qty], col[price])",
        {P("*!numbers", N, "numbers to multiply")}, fold("*"), py_fold("*"));
  e.add("DIVIDE", M, "Decimal", "Divides a by b; empty when b is 0. Example: DIVIDE(col[total], col[count])",
        {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("/"), py_binary("/"));
  e.add("MOD", M, N, "Remainder of a divided by b, with the sign of b. Example: MOD(col[n], 2)",
        {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("%"), py_binary("%"));
  e.add("POWER", M, "Decimal", "Raises base to exponent. Example: POWER(col[x], 2)",
        {P("!base", N, "base"), P("!exponent", N, "exponent")}, binary("**"), py_binary("**"));
  e.add(
      "ABS", M, N, "Absolute value. Example: ABS(col[change])", {P("!x", N, "number")},
      [](ExprCompiler&, const Args& a, int) {
        // Dropping the sign adds no digits, so the exact type is kept as it was.
        if (exact(a[0]))
          return ExprCompiler::exact_value(QStringLiteral("abs(%1)").arg(a[0].sql), a[0].exact_width, a[0].exact_scale,
                                           a);
        return ex(QStringLiteral("abs(%1)").arg(a[0].sql),
                  a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal, a);
      },
      [](PyGen&, const PyArgs& a) {
        return py_val(QStringLiteral("%1.abs()").arg(a[0].code),
                      a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal);
      });
  e.add(
      "ROUND", M, N,
      "Rounds to the given digits, halves to even (exact decimals: halves away from zero, as databases round). "
      "Example: ROUND(col[price], 2)",
      {P("!x", N, "number"), P("digits", "Integer", "digits after the point (default 0)")},
      [](ExprCompiler&, const Args& a, int) {
        // The size test comes first because a[1] exists only when digits were given. Digits that
        // are not a whole-number literal leave the result's scale unknown at compile time, so such
        // calls take the floating-point path below, with halves to even.
        if (exact(a[0]) && (a.size() < 2 || a[1].constant.typeId() == QMetaType::LongLong)) return exact_round(a);
        const QString d = a.size() > 1 ? QStringLiteral("CAST(%1 AS INTEGER)").arg(a[1].sql) : QStringLiteral("0");
        // Halves go to the even neighbour, as numpy rounds: 2.5 becomes 2 and 3.5 becomes 4.
        const QString r = QStringLiteral("round_even(%1, %2)").arg(dbl(a[0]), d);
        // An integer keeps its type even when negative digits change it: ROUND(1250, -2) is 1200,
        // cast back to BIGINT after the rounding in floats.
        if (a[0].type == LangType::Integer)
          return ex(QStringLiteral("CAST(%1 AS BIGINT)").arg(r), LangType::Integer, a);
        return ex(r, LangType::Decimal, a);
      },
      py_round);
  e.add("FLOOR", M, N, "Largest whole number not above x. Example: FLOOR(col[x])", {P("!x", N, "number")},
        keep_int("floor"), py_keep_int("np.floor"));
  e.add("CEIL", M, N, "Smallest whole number not below x. Example: CEIL(col[x])", {P("!x", N, "number")},
        keep_int("ceil"), py_keep_int("np.ceil"));
  e.add("TRUNC", M, N, "Drops the fraction. Example: TRUNC(col[x])", {P("!x", N, "number")}, keep_int("trunc"),
        py_keep_int("np.trunc"));
  e.add(
      "SIGN", M, "Integer", "-1, 0 or 1 by the sign of x. Example: SIGN(col[change])", {P("!x", N, "number")},
      [](ExprCompiler&, const Args& a, int) {
        // an integer holds no NaN: its sign is missing
        if (a[0].may_nan)
          return ex(QStringLiteral("CAST(CASE WHEN NOT isnan(%1) THEN sign(%1) END AS BIGINT)").arg(dbl(a[0])),
                    LangType::Integer, a);
        // Reached when the argument cannot hold a NaN, so the cast to BIGINT needs no guard.
        return ex(QStringLiteral("CAST(sign(%1) AS BIGINT)").arg(dbl(a[0])), LangType::Integer, a);
      },
      [](PyGen& g, const PyArgs& a) {
        return py_val(g.use(py_math, QStringLiteral("_tvx_sign(%1)").arg(a[0].code)), LangType::Integer);
      });
}

// Roots, exponentials, logarithms, angles and bounds.
void add_functions(Entries& e) {
  // The valid range is written twice, in SQL with %x standing for the argument and in Python as a
  // lambda. The two must change together, or the engines would leave different rows empty. The
  // same goes for the other guarded functions below.
  e.add("SQRT", M, "Decimal", "Square root; empty for negative numbers. Example: SQRT(col[area])",
        {P("!x", N, "number")}, unary_double("sqrt", "%x >= 0"), py_ufunc("np.sqrt", "lambda x: x >= 0"));
  e.add("EXP", M, "Decimal", "e raised to x. Example: EXP(col[x])", {P("!x", N, "number")}, unary_double("exp"),
        py_ufunc("np.exp"));
  e.add("LN", M, "Decimal", "Natural logarithm; empty for x <= 0. Example: LN(col[x])", {P("!x", N, "number")},
        unary_double("ln", "%x > 0"), py_ufunc("np.log", "lambda x: x > 0"));
  e.add("LOG10", M, "Decimal", "Base-10 logarithm; empty for x <= 0. Example: LOG10(col[x])", {P("!x", N, "number")},
        unary_double("log10", "%x > 0"), py_ufunc("np.log10", "lambda x: x > 0"));
  e.add(
      "LOG", M, "Decimal", "Logarithm of x to the given base. Example: LOG(col[x], 2)",
      {P("!x", N, "number"), P("!base", N, "base")},
      [](ExprCompiler&, const Args& a, int) {
        // Computed as ln(x) / ln(base), so LOG(8, 2) is 3. A base of 1 is ruled out because ln(1)
        // is 0 and would be the divisor. The CASE has no ELSE, so rows outside the range are
        // empty.
        return ex(QStringLiteral("CASE WHEN %1 > 0 AND %2 > 0 AND %2 <> 1 THEN ln(%1) / ln(%2) END")
                      .arg(dbl(a[0]), dbl(a[1])),
                  LangType::Decimal, a);
      },
      py_ufunc("lambda x, b: np.log(x) / np.log(b)", "lambda x, b: (x > 0) & (b > 0) & (b != 1)"));
  e.add("SIN", M, "Decimal", "Sine of x in radians. Example: SIN(col[angle])", {P("!x", N, "radians")},
        unary_double("sin"), py_ufunc("np.sin"));
  e.add("COS", M, "Decimal", "Cosine of x in radians. Example: COS(col[angle])", {P("!x", N, "radians")},
        unary_double("cos"), py_ufunc("np.cos"));
  e.add("TAN", M, "Decimal", "Tangent of x in radians. Example: TAN(col[angle])", {P("!x", N, "radians")},
        unary_double("tan"), py_ufunc("np.tan"));
  e.add("ASIN", M, "Decimal", "Arc sine; empty outside -1..1. Example: ASIN(col[x])", {P("!x", N, "number")},
        unary_double("asin", "%x BETWEEN -1 AND 1"), py_ufunc("np.arcsin", "lambda x: (x >= -1) & (x <= 1)"));
  e.add("ACOS", M, "Decimal", "Arc cosine; empty outside -1..1. Example: ACOS(col[x])", {P("!x", N, "number")},
        unary_double("acos", "%x BETWEEN -1 AND 1"), py_ufunc("np.arccos", "lambda x: (x >= -1) & (x <= 1)"));
  e.add("ATAN", M, "Decimal", "Arc tangent. Example: ATAN(col[x])", {P("!x", N, "number")}, unary_double("atan"),
        py_ufunc("np.arctan"));
  e.add(
      "ATAN2", M, "Decimal", "Angle of the point (x, y). Example: ATAN2(col[y], col[x])",
      {P("!y", N, "y"), P("!x", N, "x")},
      [](ExprCompiler&, const Args& a, int) {
        // y comes before x, in SQL as in numpy: ATAN2(1, 0) is pi/2, while the swapped order would
        // give 0.
        return ex(QStringLiteral("atan2(%1, %2)").arg(dbl(a[0]), dbl(a[1])), LangType::Decimal, a);
      },
      py_ufunc("np.arctan2"));
  // The Python form hands the constant to _tvx_k together with the frame, so that PI() gives a
  // value for each row like any other expression.
  e.add(
      "PI", M, "Decimal", "The number pi. Example: PI()", {},
      [](ExprCompiler&, const Args&, int) { return ex("pi()", LangType::Decimal); },
      [](PyGen&, const PyArgs&) { return py_val(QStringLiteral("_tvx_k(df, np.pi, \"float\")"), LangType::Decimal); });
  e.add(
      "CLIP", M, N, "Limits x to lower and upper (either may be left out). Example: CLIP(col[score], 0, 100)",
      {P("!x", N, "number"), P("lower", N, "lower bound"), P("upper", N, "upper bound")},
      [](ExprCompiler& c, const Args& a, int) {
        QStringList xs;
        int width = 0, scale = 0;
        // On success exact_common has written all arguments in one exact type to xs and set width
        // and scale. These three are read inside this branch alone; otherwise the code below works
        // on integers or doubles.
        if (c.exact_common(a, 0, xs, width, scale)) {
          QString s = xs[0];
          // The lower bound is applied before the upper, so with crossed bounds the upper one
          // wins: CLIP(5, 10, 3) is first raised to 10 and then cut to 3.
          if (a.size() > 1) s = QStringLiteral("greatest(%1, %2)").arg(s, xs[1]);
          if (a.size() > 2) s = QStringLiteral("least(%1, %2)").arg(s, xs[2]);
          // greatest and least can pass over a NULL and return the bound. The CASE keeps an empty
          // x empty instead of turning it into the limit.
          return ExprCompiler::exact_value(QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 END").arg(xs[0], s), width,
                                           scale, a);
        }
        const bool ints = all_int(a);
        // With integers throughout, the plain SQL is used and no digit is lost; otherwise each
        // operand is made a double, so greatest and least compare values of one type.
        auto v = [&](int i) { return ints ? a[i].sql : dbl(a[i]); };
        QString s = v(0);
        if (a.size() > 1) s = QStringLiteral("greatest(%1, %2)").arg(s, v(1));
        if (a.size() > 2) s = QStringLiteral("least(%1, %2)").arg(s, v(2));
        return ex(QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 END").arg(v(0), s),
                  ints ? LangType::Integer : LangType::Decimal, a);
      },
      py_clip);
}

}  // namespace

void add_math(Entries& e) {
  add_arithmetic(e);
  add_functions(e);
}

}  // namespace tavrixcore::engine::lang::catalogue
