// The STATISTICS functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

Build shift(bool lag_fn) {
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
}

}  // namespace

// Statistics across the columns of one row.
void add_row_statistics(Entries& e) {
  const QString S = "STATISTICS";
  e.add("ROW_SUM", S, N, "Sum of the values of a row, empty values left out. Example: ROW_SUM(col[q1], col[q2])",
        {P("*!values", N, "values")}, [](ExprCompiler&, const Args& a, int) {
          CompiledExpr e = list_stat(a, "list_sum", all_int(a) ? LangType::Integer : LangType::Decimal);
          e.sql = QStringLiteral("coalesce(%1, 0)").arg(e.sql);
          return e;
        });
  e.add("ROW_MEAN", S, "Decimal",
        "Mean of the values of a row, empty values left out. Example: ROW_MEAN(col[q1], col[q2])",
        {P("*!values", N, "values")},
        [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_avg", LangType::Decimal); });
  e.add("ROW_MIN", S, N, "Smallest value of a row. Example: ROW_MIN(col[q1], col[q2])", {P("*!values", N, "values")},
        [](ExprCompiler&, const Args& a, int) {
          return list_stat(a, "list_min", all_int(a) ? LangType::Integer : LangType::Decimal);
        });
  e.add("ROW_MAX", S, N, "Largest value of a row. Example: ROW_MAX(col[q1], col[q2])", {P("*!values", N, "values")},
        [](ExprCompiler&, const Args& a, int) {
          return list_stat(a, "list_max", all_int(a) ? LangType::Integer : LangType::Decimal);
        });
  e.add("ROW_COUNT", S, "Integer", "Number of non-empty values of a row. Example: ROW_COUNT(col[a], col[b])",
        {P("*!values", "Any", "values")}, [](ExprCompiler&, const Args& a, int) {
          QStringList parts;
          for (const auto& x : a) parts << QStringLiteral("CAST(%1 IS NOT NULL AS BIGINT)").arg(x.sql);
          return ex(QStringLiteral("(%1)").arg(parts.join(" + ")), LangType::Integer, a);
        });
  e.add("ROW_MEDIAN", S, "Decimal",
        "Median of the values of a row, empty values left out. Example: ROW_MEDIAN(col[a], col[b], col[c])",
        {P("*!values", N, "values")},
        [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_median", LangType::Decimal); });
}

// Statistics of a whole column, the same on every row.
void add_column_statistics(Entries& e) {
  const QString S = "STATISTICS";
  e.add("COL_SUM", S, N, "Sum of the whole column. Example: COL_SUM(col[sales])", {P("!column", N, "column")},
        col_agg("sum", true, "COL_SUM"), true);
  e.add("COL_MEAN", S, "Decimal", "Mean of the whole column. Example: COL_MEAN(col[sales])",
        {P("!column", N, "column")}, col_agg("avg", false, "COL_MEAN"), true);
  e.add("COL_MEDIAN", S, "Decimal", "Median of the whole column. Example: COL_MEDIAN(col[sales])",
        {P("!column", N, "column")}, col_agg("median", false, "COL_MEDIAN"), true);
  e.add("COL_MIN", S, N, "Smallest value of the column. Example: COL_MIN(col[sales])", {P("!column", N, "column")},
        col_agg("min", true, "COL_MIN"), true);
  e.add("COL_MAX", S, N, "Largest value of the column. Example: COL_MAX(col[sales])", {P("!column", N, "column")},
        col_agg("max", true, "COL_MAX"), true);
  e.add("COL_STD", S, "Decimal", "Sample standard deviation of the column. Example: COL_STD(col[sales])",
        {P("!column", N, "column")}, col_agg("stddev_samp", false, "COL_STD"), true);
  e.add(
      "COL_COUNT", S, "Integer", "Number of non-empty values in the column. Example: COL_COUNT(col[email])",
      {P("!column", "Any", "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "COL_COUNT", pos);
        return window(QStringLiteral("count(%1) OVER ()").arg(a[0].sql), LangType::Integer);
      },
      true);
  e.add(
      "ZSCORE", S, "Decimal", "(value - column mean) / column standard deviation. Example: ZSCORE(col[score])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "ZSCORE", pos);
        const QString x = dbl(a[0]);
        return window(QStringLiteral("((%1 - avg(%1) OVER ()) / NULLIF(stddev_samp(%1) OVER (), 0))").arg(x),
                      LangType::Decimal);
      },
      true);
}

// Values that depend on the row's place: ranks, running values, shifts and moving windows.
void add_row_order_statistics(Entries& e) {
  const QString S = "STATISTICS";
  e.add(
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
  e.add(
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
  e.add(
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
  e.add(
      "PCT_CHANGE", S, "Decimal", "Change from the previous row as a fraction. Example: PCT_CHANGE(col[price])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "PCT_CHANGE", pos);
        return window(QStringLiteral("(%1 / NULLIF(lag(%1) OVER (%2), 0) - 1)").arg(dbl(a[0]), c.window_order()),
                      LangType::Decimal);
      },
      true);
  e.add("LAG", S, "Any", "Value periods rows earlier (default 1). Example: LAG(col[price], 1)",
        {P("!column", "Any", "column"), P("periods", "Integer", "rows back")}, shift(true), true);
  e.add("LEAD", S, "Any", "Value periods rows later (default 1). Example: LEAD(col[price], 1)",
        {P("!column", "Any", "column"), P("periods", "Integer", "rows ahead")}, shift(false), true);
  e.add(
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
  // RANK and PERCENT_RANK order by the values themselves.
  e.mark_row_order({"CUMSUM", "PCT_CHANGE", "LAG", "LEAD", "ROLLING_MEAN"});
}

}  // namespace tavrixcore::engine::lang::catalogue
