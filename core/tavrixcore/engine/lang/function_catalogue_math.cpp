// The MATH functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang::catalogue {

void add_math(Entries& e) {
  const QString M = "MATH";
  e.add("ADD", M, N, "Adds numbers; empty when any is empty. Example: ADD(col[price], col[tax])",
        {P("*!numbers", N, "numbers to add")}, fold("+"));
  e.add("SUBTRACT", M, N, "Subtracts b from a. Example: SUBTRACT(col[total], col[discount])",
        {P("!a", N, "number"), P("!b", N, "number to subtract")}, binary("-"));
  e.add("MULTIPLY", M, N, "Multiplies numbers. Example: MULTIPLY(col[qty], col[price])",
        {P("*!numbers", N, "numbers to multiply")}, fold("*"));
  e.add("DIVIDE", M, "Decimal", "Divides a by b; empty when b is 0. Example: DIVIDE(col[total], col[count])",
        {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("/"));
  e.add("MOD", M, N, "Remainder of a divided by b, with the sign of b. Example: MOD(col[n], 2)",
        {P("!a", N, "dividend"), P("!b", N, "divisor")}, binary("%"));
  e.add("POWER", M, "Decimal", "Raises base to exponent. Example: POWER(col[x], 2)",
        {P("!base", N, "base"), P("!exponent", N, "exponent")}, binary("**"));
  e.add("ABS", M, N, "Absolute value. Example: ABS(col[change])", {P("!x", N, "number")},
        [](ExprCompiler&, const Args& a, int) {
          return ex(QStringLiteral("abs(%1)").arg(a[0].sql),
                    a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal, a);
        });
  e.add("ROUND", M, N, "Rounds to the given digits, halves to even. Example: ROUND(col[price], 2)",
        {P("!x", N, "number"), P("digits", "Integer", "digits after the point (default 0)")},
        [](ExprCompiler&, const Args& a, int) {
          const QString d = a.size() > 1 ? QStringLiteral("CAST(%1 AS INTEGER)").arg(a[1].sql) : QStringLiteral("0");
          const QString r = QStringLiteral("round_even(%1, %2)").arg(dbl(a[0]), d);
          if (a[0].type == LangType::Integer)
            return ex(QStringLiteral("CAST(%1 AS BIGINT)").arg(r), LangType::Integer, a);
          return ex(r, LangType::Decimal, a);
        });
  e.add("FLOOR", M, N, "Largest whole number not above x. Example: FLOOR(col[x])", {P("!x", N, "number")},
        keep_int("floor"));
  e.add("CEIL", M, N, "Smallest whole number not below x. Example: CEIL(col[x])", {P("!x", N, "number")},
        keep_int("ceil"));
  e.add("TRUNC", M, N, "Drops the fraction. Example: TRUNC(col[x])", {P("!x", N, "number")}, keep_int("trunc"));
  e.add("SIGN", M, "Integer", "-1, 0 or 1 by the sign of x. Example: SIGN(col[change])", {P("!x", N, "number")},
        [](ExprCompiler&, const Args& a, int) {
          return ex(QStringLiteral("CAST(sign(%1) AS BIGINT)").arg(dbl(a[0])), LangType::Integer, a);
        });
  e.add("SQRT", M, "Decimal", "Square root; empty for negative numbers. Example: SQRT(col[area])",
        {P("!x", N, "number")}, unary_double("sqrt", "%x >= 0"));
  e.add("EXP", M, "Decimal", "e raised to x. Example: EXP(col[x])", {P("!x", N, "number")}, unary_double("exp"));
  e.add("LN", M, "Decimal", "Natural logarithm; empty for x <= 0. Example: LN(col[x])", {P("!x", N, "number")},
        unary_double("ln", "%x > 0"));
  e.add("LOG10", M, "Decimal", "Base-10 logarithm; empty for x <= 0. Example: LOG10(col[x])", {P("!x", N, "number")},
        unary_double("log10", "%x > 0"));
  e.add("LOG", M, "Decimal", "Logarithm of x to the given base. Example: LOG(col[x], 2)",
        {P("!x", N, "number"), P("!base", N, "base")}, [](ExprCompiler&, const Args& a, int) {
          return ex(QStringLiteral("CASE WHEN %1 > 0 AND %2 > 0 AND %2 <> 1 THEN ln(%1) / ln(%2) END")
                        .arg(dbl(a[0]), dbl(a[1])),
                    LangType::Decimal, a);
        });
  e.add("SIN", M, "Decimal", "Sine of x in radians. Example: SIN(col[angle])", {P("!x", N, "radians")},
        unary_double("sin"));
  e.add("COS", M, "Decimal", "Cosine of x in radians. Example: COS(col[angle])", {P("!x", N, "radians")},
        unary_double("cos"));
  e.add("TAN", M, "Decimal", "Tangent of x in radians. Example: TAN(col[angle])", {P("!x", N, "radians")},
        unary_double("tan"));
  e.add("ASIN", M, "Decimal", "Arc sine; empty outside -1..1. Example: ASIN(col[x])", {P("!x", N, "number")},
        unary_double("asin", "%x BETWEEN -1 AND 1"));
  e.add("ACOS", M, "Decimal", "Arc cosine; empty outside -1..1. Example: ACOS(col[x])", {P("!x", N, "number")},
        unary_double("acos", "%x BETWEEN -1 AND 1"));
  e.add("ATAN", M, "Decimal", "Arc tangent. Example: ATAN(col[x])", {P("!x", N, "number")}, unary_double("atan"));
  e.add("ATAN2", M, "Decimal", "Angle of the point (x, y). Example: ATAN2(col[y], col[x])",
        {P("!y", N, "y"), P("!x", N, "x")}, [](ExprCompiler&, const Args& a, int) {
          return ex(QStringLiteral("atan2(%1, %2)").arg(dbl(a[0]), dbl(a[1])), LangType::Decimal, a);
        });
  e.add("PI", M, "Decimal", "The number pi. Example: PI()", {},
        [](ExprCompiler&, const Args&, int) { return ex("pi()", LangType::Decimal); });
  e.add("CLIP", M, N, "Limits x to lower and upper (either may be left out). Example: CLIP(col[score], 0, 100)",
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
}

}  // namespace tavrixcore::engine::lang::catalogue
