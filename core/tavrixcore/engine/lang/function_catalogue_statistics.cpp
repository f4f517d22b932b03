// The STATISTICS functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_python.h"
#include "tavrixcore/engine/lang/python_literals.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

const QString S = "STATISTICS";

// Builds LAG and LEAD from one body; lag_fn gives the direction for a positive count, and the
// number of rows is 1 when left out.
Build shift(bool lag_fn) {
  return [lag_fn](ExprCompiler& c, const Args& a, int pos) {
    const QString fn = lag_fn ? "LAG" : "LEAD";
    no_nested_window(c, a, fn, pos);
    qint64 k = const_int(c, a, 1, 1, fn, pos);
    bool use_lag = lag_fn;
    // A negative count means the other direction, so LAG(x, -2) is written as lead(x, 2) and the
    // offset in the SQL stays positive. A count of 0 gives the row's own value.
    if (k < 0) {
      k = -k;
      use_lag = !use_lag;
    }
    CompiledExpr e = window(
        QStringLiteral("%1(%2, %3) OVER (%4)").arg(use_lag ? "lag" : "lead", a[0].sql).arg(k).arg(c.window_order()),
        a[0].type);
    // A shifted value is one of the column's own, so an exact decimal keeps its width and scale.
    // Without these two lines the result would no longer be known as exact.
    e.exact_width = a[0].exact_width;
    e.exact_scale = a[0].exact_scale;
    return e;
  };
}

// The Python forms: over the whole column for pandas; for Dask the column functions' argument is reduced or
// shifted over the whole frame first (dask_series, read back as window inputs).

PyVal py_row_sum(PyGen& g, const PyArgs& a) {
  // A row sum stays an integer as long as no argument is Decimal. The same type is given to the
  // helper by name and to the PyVal, and the two must agree.
  const LangType t = all_int(a) ? LangType::Integer : LangType::Decimal;
  return py_val(g.use(py_stats, QStringLiteral("_tvx_row_sum(\"%1\", %2)").arg(kind_of(t), g.codes(a, LangType::Any))),
                t);
}

// A numpy statistic across the row; keep_int: integers stay integers.
PyForm py_row_stat(const QString& fn, bool keep_int) {
  return [fn, keep_int](PyGen& g, const PyArgs& a) {
    // Mean and median pass keep_int as false, because the mean of the integers 1 and 2 is 1.5.
    // Minimum and maximum return one of the values and can stay integers.
    const LangType t = keep_int && all_int(a) ? LangType::Integer : LangType::Decimal;
    return py_val(
        g.use(py_stats, QStringLiteral("_tvx_row_stat(%1, \"%2\", %3)").arg(fn, kind_of(t), g.codes(a, LangType::Any))),
        t);
  };
}

PyVal py_row_count(PyGen& g, const PyArgs& a) {
  return py_val(g.use(py_stats, QStringLiteral("_tvx_row_count(%1)").arg(g.codes(a, LangType::Any))),
                LangType::Integer);
}

PyForm py_col_stat(const QString& stat) {
  return [stat](PyGen& g, const PyArgs& a) {
    // These three give an integer for an integer column. A count is an integer for any column, and
    // every other statistic is Decimal even over integers.
    const bool keep = stat == "sum" || stat == "min" || stat == "max";
    const LangType t = stat == "count"                          ? LangType::Integer
                       : keep && a[0].type == LangType::Integer ? LangType::Integer
                                                                : LangType::Decimal;
    return py_val(g.use(py_stats, QStringLiteral("_tvx_col_stat(%1, \"%2\", \"%3\")").arg(a[0].code, stat, kind_of(t))),
                  t);
  };
}

// A statistic of one argument, the helper's name given.
PyForm py_stat(const QString& fn, LangType t) {
  return [fn, t](PyGen& g, const PyArgs& a) { return py_val(g.use(py_stats, fn + "(" + a[0].code + ")"), t); };
}

PyVal dask_col_sum(PyGen& g, const PyArgs& a) {
  const PyVal& x = a[0];
  // Integers are summed as int64 rather than as floats, which would lose digits once the total
  // passes 2^53.
  if (x.type == LangType::Integer) {
    const QString s = g.window_input(dask_series(x, "_tvx_int_filled", "int64") + ".sum()");
    // The count comes from the float series, where missing cells are still missing; the filled
    // series has a number in each cell. It tells an empty column, whose sum would be 0, from one
    // that really adds up to 0.
    const QString c = g.window_input(dask_floats(x) + ".count()");
    // With no values in the column the result is None, as an SQL sum over no values is NULL.
    return window_val(QStringLiteral("_tvx_k(df, int(%1) if %2 else None, \"int\")").arg(s, c), LangType::Integer);
  }
  const QString s = g.window_input(dask_floats(x) + ".sum()");
  const QString c = g.window_input(dask_floats(x) + ".count()");
  return window_val(QStringLiteral("_tvx_k(df, float(%1) if %2 else None, \"float\")").arg(s, c), LangType::Decimal);
}

// COL_MIN, COL_MAX: reduce is ".min()" or ".max()".
PyForm dask_extreme(const QString& reduce) {
  return [reduce](PyGen& g, const PyArgs& a) {
    const QString w = g.window_input(dask_floats(a[0]) + reduce);
    // The reduction runs on floats and gives NaN for a column without values. NaN is the one value
    // unequal to itself, so `w != w` finds it before int(), which would raise an error on it. A
    // Decimal column can carry the NaN as it is.
    if (a[0].type == LangType::Integer)
      return window_val(QStringLiteral("_tvx_k(df, None if %1 != %1 else int(%1), \"int\")").arg(w), LangType::Integer);
    return window_val(QStringLiteral("_tvx_k(df, float(%1), \"float\")").arg(w), LangType::Decimal);
  };
}

// reduce is the text of a method call with its leading dot, appended to the float series. The
// result is Decimal whatever the column's type.
PyForm dask_float_stat(const QString& reduce) {
  return [reduce](PyGen& g, const PyArgs& a) {
    const QString w = g.window_input(dask_floats(a[0]) + reduce);
    return window_val(QStringLiteral("_tvx_k(df, float(%1), \"float\")").arg(w), LangType::Decimal);
  };
}

PyVal dask_col_count(PyGen& g, const PyArgs& a) {
  // Summing the booleans counts the cells that hold a value, so this works for text and dates as
  // well as numbers.
  const QString w = g.window_input(dask_series(a[0], "_tvx_notna", "bool") + ".sum()");
  return window_val(QStringLiteral("_tvx_k(df, int(%1), \"int\")").arg(w), LangType::Integer);
}

PyVal dask_zscore(PyGen& g, const PyArgs& a) {
  const QString f = dask_floats(a[0]);
  const QString m = g.window_input(f + ".mean()");
  // ddof=1 divides by n - 1, the sample deviation that stddev_samp computes in the SQL form.
  const QString sd = g.window_input(f + ".std(ddof=1)");
  // As the engine's: values from 1e144 on scaled by 2^-600, and a column holding an infinity told by its largest
  // magnitude (dask's mean and deviation of inf and -inf are not NaN).
  const QString most = g.window_input(f + ".abs().max()");
  // Squaring 1e200 gives 1e400, past the largest double of about 1.8e308. Times 2^-600 the value
  // is about 2.4e19 and its square fits. A power of two changes only the exponent, so multiplying
  // the deviation by 2^600 afterwards restores its size.
  const QString scaled = g.window_input(QStringLiteral("(%1 * 2.0 ** -600).std(ddof=1) * 2.0 ** 600").arg(f));
  // The test is written as `not most >= 1e144` so that a NaN maximum, from a column without
  // values, takes the plain deviation: any comparison with NaN is false.
  return window_val(QStringLiteral("_tvx_zscore_with(%1, %2, %3 if not %4 >= 1e144 else %5, bool(%4 == np.inf))")
                        .arg(a[0].code, m, sd, most, scaled),
                    LangType::Decimal);
}

PyVal py_rank(PyGen& g, const PyArgs& a) {
  // The direction is read from the literal and not from generated code, because it becomes a fixed
  // True or False in the call. Left out, it means smallest first.
  const bool asc = a.size() < 2 || a[1].constant.toBool();
  return py_val(g.use(py_stats, QStringLiteral("_tvx_rank(%1, %2)").arg(a[0].code, asc ? "True" : "False")),
                LangType::Integer);
}

PyVal py_cumsum(PyGen& g, const PyArgs& a) {
  const LangType t = a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal;
  return py_val(g.use(py_stats, QStringLiteral("_tvx_cumsum(%1, \"%2\")").arg(a[0].code, kind_of(t))), t);
}

PyForm py_shift(bool lag_fn) {
  return [lag_fn](PyGen&, const PyArgs& a) {
    const qint64 k = const_int(a, 1, 1);
    // pandas shifts down for a positive number and up for a negative one, so LEAD only flips the
    // sign. A negative count turns round by itself, and the swap made in the SQL builder is not
    // needed.
    return py_val(QStringLiteral("%1.shift(%2)").arg(a[0].code).arg(lag_fn ? k : -k), a[0].type);
  };
}

PyVal py_rolling_mean(PyGen& g, const PyArgs& a) {
  // The window size is a number fixed at compile time, read from the literal and written into the
  // call.
  return py_val(g.use(py_stats, QStringLiteral("_tvx_rolling_mean(%1, %2)").arg(a[0].code).arg(const_int(a, 1, 1))),
                LangType::Decimal);
}

PyVal dask_cumsum(PyGen& g, const PyArgs& a) {
  const bool ints = a[0].type == LangType::Integer;
  // Missing cells are filled before the running sum, so that one gap does not spoil the rows after
  // it. The sum runs over the whole frame and so carries on from one partition to the next.
  const QString w = g.window_input(
      (ints ? dask_series(a[0], "_tvx_int_filled", "int64") : dask_series(a[0], "_tvx_missing_as_zero", "float64")) +
      ".cumsum()");
  // The original column goes along with the totals because the filled series no longer shows which
  // rows were empty. Those rows must stay empty: 3, empty, 4 gives 3, empty, 7.
  return window_val(QStringLiteral("_tvx_cumsum_with(%1, %2, \"%3\")").arg(a[0].code, w, ints ? "int" : "float"),
                    ints ? LangType::Integer : LangType::Decimal);
}

PyVal dask_pct_change(PyGen& g, const PyArgs& a) {
  // The shift is applied to the whole frame, not inside a partition, because the first row of a
  // partition needs the last row of the one before.
  const QString w = g.window_input(dask_floats(a[0]) + ".shift(1)");
  // Whether the row before held a value, a NaN among them.
  const QString present = g.window_input(dask_series(a[0], "_tvx_present", "float64") + ".shift(1)");
  return window_val(QStringLiteral("_tvx_pct_change_with(%1, %2, %3)").arg(a[0].code, w, present), LangType::Decimal);
}

PyForm dask_shift(bool lag_fn) {
  return [lag_fn](PyGen& g, const PyArgs& a) {
    const qint64 k = const_int(a, 1, 1);
    // The sign gives the direction as in py_shift: LAG by 2 is shift(2) and LEAD by 2 is
    // shift(-2).
    const QString by = QStringLiteral(".shift(%1)").arg(lag_fn ? k : -k);
    // The cells travel as objects, so integers, texts and dates are shifted without a detour
    // through floats. The gaps opened by the shift are sorted out by _tvx_shifted, which also
    // receives the name of the column's type.
    const QString w = g.window_input(dask_series(a[0], "_tvx_objects", "object") + by);
    // Whether each shifted cell held a value, apart from a NaN it holds.
    const QString present = g.window_input(dask_series(a[0], "_tvx_present", "float64") + by);
    return window_val(QStringLiteral("_tvx_shifted(%1, %2, \"%3\", df.index)").arg(w, present, kind_of(a[0].type)),
                      a[0].type);
  };
}

// Built in two stages: the partitions give five float columns per row, whose moving sums are taken
// over the whole frame, and _tvx_rolling_mean_of then makes the mean from those sums. The column
// names in meta have to match what _tvx_rolling_parts returns.
PyVal dask_rolling_mean(PyGen& g, const PyArgs& a) {
  const qint64 k = const_int(a, 1, 1);
  // The window sums of what each row holds, NaN and infinities counted apart as the engine's mean carries them.
  const QString w = g.window_input(
      QStringLiteral("df.map_partitions(lambda df: _tvx_rolling_parts(%1), meta={\"p\": \"float64\", \"n\": "
                     "\"float64\", \"pi\": \"float64\", \"ni\": \"float64\", \"f\": \"float64\"})"
                     ".rolling(%2, min_periods=%2).sum()")
          .arg(a[0].code)
          .arg(k));
  return window_val(QStringLiteral("_tvx_rolling_mean_of(%1, %2, df.index)").arg(w).arg(k), LangType::Decimal);
}

// RANK and PERCENT_RANK: ordered by the values, so the Dask code, partition by partition, has no form of them.
void add_ranks(Entries& e) {
  e.add_column(
      "RANK", S, "Integer",
      "Rank in the column (1 = first, ties share the lowest rank). Example: RANK(col[score], False)",
      {P("!column", N, "column"), P("ascending", "Boolean", "True (default) for smallest first")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "RANK", pos);
        bool asc = true;
        if (a.size() > 1) {
          // The direction is an SQL keyword, ASC or DESC, and not a value the query could compute
          // per row. It must therefore be a literal that is known while compiling.
          if (a[1].constant.typeId() != QMetaType::Bool)
            c.fail("TypeError", QStringLiteral("RANK at %1 needs ascending written as True or False").arg(pos), pos);
          asc = a[1].constant.toBool();
        }
        // NULLS LAST keeps empty rows from taking the first ranks, and the CASE leaves them
        // without one: 5, empty, 3 gives 2, empty, 1. Tied values share a rank and the next is
        // skipped, so 3, 3, 5 gives 1, 1, 3.
        return window(
            QStringLiteral("CASE WHEN %1 IS NOT NULL THEN CAST(rank() OVER (ORDER BY %1 %2 NULLS LAST) AS BIGINT) END")
                .arg(a[0].sql, asc ? "ASC" : "DESC"),
            LangType::Integer);
      },
      py_rank, {});
  e.add_column("PERCENT_RANK", S, "Decimal", "Relative rank from 0 to 1. Example: PERCENT_RANK(col[score])",
               {P("!column", N, "column")},
               [](ExprCompiler& c, const Args& a, int pos) {
                 no_nested_window(c, a, "PERCENT_RANK", pos);
                 // percent_rank is (rank - 1) / (rows - 1), so empty rows must not count among the
                 // rows. The partition sets them apart: 10, 20, 30 and an empty cell give 0, 0.5
                 // and 1, where a single partition would give 0, 0.33 and 0.67.
                 return window(
                     QStringLiteral(
                         "CASE WHEN %1 IS NOT NULL THEN percent_rank() OVER (PARTITION BY %1 IS NULL ORDER BY %1) END")
                         .arg(a[0].sql),
                     LangType::Decimal);
               },
               py_stat("_tvx_percent_rank", LangType::Decimal), {});
}

}  // namespace

// Statistics across the columns of one row.
void add_row_statistics(Entries& e) {
  e.add(
      "ROW_SUM", S, N, "Sum of the values of a row, empty values left out. Example: ROW_SUM(col[q1], col[q2])",
      {P("*!values", N, "values")},
      [](ExprCompiler& c, const Args& a, int) {
        // Counts the decimal digits of the number of arguments: 12 values give 2. Twelve values of
        // 3 digits add up to at most 12 * 999 = 11988, which fits in 3 + 2 digits.
        const int carry = int(QString::number(a.size()).size());  // digits a sum of n values may add
        CompiledExpr e = list_stat(c, a, "list_sum", all_int(a) ? LangType::Integer : LangType::Decimal, carry);
        // A row with no values sums to 0, where list_sum would give NULL. For an exact sum the
        // expression is built anew, so that the wrapped SQL still carries its width and scale.
        if (exact(e))
          return ExprCompiler::exact_value(QStringLiteral("coalesce(%1, 0)").arg(e.sql), e.exact_width, e.exact_scale,
                                           a);
        e.sql = QStringLiteral("coalesce(%1, 0)").arg(e.sql);
        return e;
      },
      py_row_sum);
  e.add(
      "ROW_MEAN", S, "Decimal",
      "Mean of the values of a row, empty values left out. Example: ROW_MEAN(col[q1], col[q2])",
      {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_avg", LangType::Decimal); },
      py_row_stat("np.nanmean", false));
  e.add(
      "ROW_MIN", S, N, "Smallest value of a row. Example: ROW_MIN(col[q1], col[q2])", {P("*!values", N, "values")},
      [](ExprCompiler& c, const Args& a, int) {
        // The last argument is 0 because the smallest value is one of the inputs and needs no
        // digits beyond theirs. ROW_MAX does the same.
        return list_stat(c, a, "list_min", all_int(a) ? LangType::Integer : LangType::Decimal, 0);
      },
      py_row_stat("np.nanmin", true));
  e.add(
      "ROW_MAX", S, N, "Largest value of a row. Example: ROW_MAX(col[q1], col[q2])", {P("*!values", N, "values")},
      [](ExprCompiler& c, const Args& a, int) {
        return list_stat(c, a, "list_max", all_int(a) ? LangType::Integer : LangType::Decimal, 0);
      },
      py_row_stat("np.nanmax", true));
  e.add(
      "ROW_COUNT", S, "Integer", "Number of non-empty values of a row. Example: ROW_COUNT(col[a], col[b])",
      {P("*!values", "Any", "values")},
      [](ExprCompiler&, const Args& a, int) {
        QStringList parts;
        // Each test gives 1 or 0 and the row's count is their sum: a value, an empty cell and a
        // value make 1 + 0 + 1 = 2. The values are never put in one list, so they may have
        // different types.
        for (const auto& x : a) parts << QStringLiteral("CAST(%1 IS NOT NULL AS BIGINT)").arg(x.sql);
        return ex(QStringLiteral("(%1)").arg(parts.join(" + ")), LangType::Integer, a);
      },
      py_row_count);
  e.add(
      "ROW_MEDIAN", S, "Decimal",
      "Median of the values of a row, empty values left out. Example: ROW_MEDIAN(col[a], col[b], col[c])",
      {P("*!values", N, "values")},
      [](ExprCompiler&, const Args& a, int) { return list_stat(a, "list_median", LangType::Decimal); },
      py_row_stat("np.nanmedian", false));
}

// Statistics of a whole column, the same on every row.
void add_column_statistics(Entries& e) {
  e.add_column("COL_SUM", S, N, "Sum of the whole column. Example: COL_SUM(col[sales])", {P("!column", N, "column")},
               col_agg("sum", true, "COL_SUM"), py_col_stat("sum"), dask_col_sum);
  e.add_column("COL_MEAN", S, "Decimal", "Mean of the whole column. Example: COL_MEAN(col[sales])",
               {P("!column", N, "column")}, col_agg("avg", false, "COL_MEAN"), py_col_stat("mean"),
               dask_float_stat(".mean()"));
  // The empty last argument means that there is no Dask form of the median. The other statistics
  // here combine results from the partitions.
  e.add_column("COL_MEDIAN", S, "Decimal", "Median of the whole column. Example: COL_MEDIAN(col[sales])",
               {P("!column", N, "column")}, col_agg("median", false, "COL_MEDIAN"), py_col_stat("median"), {});
  e.add_column("COL_MIN", S, N, "Smallest value of the column. Example: COL_MIN(col[sales])",
               {P("!column", N, "column")}, col_agg("min", true, "COL_MIN"), py_col_stat("min"),
               dask_extreme(".min()"));
  e.add_column("COL_MAX", S, N, "Largest value of the column. Example: COL_MAX(col[sales])",
               {P("!column", N, "column")}, col_agg("max", true, "COL_MAX"), py_col_stat("max"),
               dask_extreme(".max()"));
  e.add_column("COL_STD", S, "Decimal", "Sample standard deviation of the column. Example: COL_STD(col[sales])",
               {P("!column", N, "column")}, col_agg("stddev_samp", false, "COL_STD"), py_col_stat("std"),
               dask_float_stat(".std(ddof=1)"));
  e.add_column(
      "COL_COUNT", S, "Integer", "Number of non-empty values in the column. Example: COL_COUNT(col[email])",
      {P("!column", "Any", "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "COL_COUNT", pos);
        // count(x) leaves out NULLs, unlike count(*), and OVER () puts the column's total on each
        // row instead of collapsing the rows.
        return window(QStringLiteral("count(%1) OVER ()").arg(a[0].sql), LangType::Integer);
      },
      py_col_stat("count"), dask_col_count);
  e.add_column(
      "ZSCORE", S, "Decimal", "(value - column mean) / column standard deviation. Example: ZSCORE(col[score])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "ZSCORE", pos);
        // In the float formula the CASE inside each stddev_samp repeats a condition that the outer
        // CASE already tests. It is needed because a window aggregate may be computed for all rows
        // whichever branch is taken, and the large values would then still reach the plain sum of
        // squares.
        const QString x = dbl(a[0]);
        // Integers and exact decimals hold neither NaN nor infinity, so the plain formula does: 2,
        // 4, 6 with mean 4 and deviation 2 give -1, 0, 1. NULLIF leaves the score empty when all
        // values are equal, instead of dividing by 0.
        if (a[0].type == LangType::Integer || exact(a[0]))
          return window(QStringLiteral("((%1 - avg(%1) OVER ()) / NULLIF(stddev_samp(%1) OVER (), 0))").arg(x),
                        LangType::Decimal);
        // Floats: the engine's deviation refuses a sum of squares past a float's range, which pandas takes in
        // IEEE arithmetic. A column holding an infinity has no finite deviation, and every value is NaN; one of
        // values from 1e144 on is summed scaled by 2^-600, which keeps each value's digits.
        return window(
            QStringLiteral("CASE WHEN count(CASE WHEN isinf(%1) THEN 1 END) OVER () > 0 THEN CASE WHEN %1 "
                           "IS NOT NULL THEN CAST('NaN' AS DOUBLE) END ELSE (%1 - avg(%1) OVER ()) / "
                           "NULLIF(CASE WHEN max(abs(%1)) OVER () < 1e144 THEN stddev_samp(CASE WHEN "
                           "abs(%1) < 1e144 THEN %1 END) OVER () ELSE stddev_samp(CASE WHEN isfinite(%1) THEN %1 * "
                           "pow(2.0, -600) END) OVER () * pow(2.0, 600) END, 0) END")
                .arg(x),
            LangType::Decimal);
      },
      py_stat("_tvx_zscore", LangType::Decimal), dask_zscore);
}

// Values that depend on the row's place: ranks, running values, shifts and moving windows.
void add_row_order_statistics(Entries& e) {
  add_ranks(e);
  e.add_column(
      "CUMSUM", S, N, "Running total in row order; empty values stay empty. Example: CUMSUM(col[sales])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "CUMSUM", pos);
        // When the widest possible total no longer fits in 38 digits, this is noted on the
        // compiler and the exact branch below is passed over, so the total is computed as DOUBLE.
        if (exact(a[0]) && a[0].exact_width + c.sum_digits() > 38) c.too_wide_by_type();
        // The type is widened by the digits that adding up the rows may need. With width 10 and
        // sum_digits() of 7 the total has width 17, and the scale stays as it is.
        if (exact(a[0]) && a[0].exact_width + c.sum_digits() <= 38) {  // a running sum of the table's rows
          CompiledExpr e = ExprCompiler::exact_value(
              QStringLiteral("CASE WHEN %1 IS NOT NULL THEN sum(%1) OVER (%2 ROWS BETWEEN UNBOUNDED PRECEDING AND "
                             "CURRENT ROW) END")
                  .arg(a[0].sql, c.window_order()),
              a[0].exact_width + c.sum_digits(), a[0].exact_scale);
          // This branch does not go through window(), so the flag has to be set by hand.
          e.has_window = true;
          return e;
        }
        const bool ints = a[0].type == LangType::Integer;
        // sum() passes over NULLs, so without the CASE an empty row would show the total so far.
        // The ROWS frame adds one row at a time, and the cast brings the sum back to the type
        // declared for the result.
        return window(
            QStringLiteral("CASE WHEN %1 IS NOT NULL THEN CAST(sum(%1) OVER (%2 ROWS BETWEEN UNBOUNDED PRECEDING AND "
                           "CURRENT ROW) AS %3) END")
                .arg(a[0].sql, c.window_order(), ints ? "BIGINT" : "DOUBLE"),
            ints ? LangType::Integer : LangType::Decimal);
      },
      py_cumsum, dask_cumsum);
  e.add_column(
      "PCT_CHANGE", S, "Decimal", "Change from the previous row as a fraction. Example: PCT_CHANGE(col[price])",
      {P("!column", N, "column")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "PCT_CHANGE", pos);
        // From 100 to 110 the result is 110 / 100 - 1 = 0.1. The first row has no predecessor and
        // is empty, and NULLIF makes the row after a 0 empty too. The value is divided as a
        // double, so integers keep their fraction.
        return window(QStringLiteral("(%1 / NULLIF(lag(%1) OVER (%2), 0) - 1)").arg(dbl(a[0]), c.window_order()),
                      LangType::Decimal);
      },
      py_stat("_tvx_pct_change", LangType::Decimal), dask_pct_change);
  // The declared type is "Any" because the result takes the type of the column, be it text, date
  // or number.
  e.add_column("LAG", S, "Any", "Value periods rows earlier (default 1). Example: LAG(col[price], 1)",
               {P("!column", "Any", "column"), P("periods", "Integer", "rows back")}, shift(true), py_shift(true),
               dask_shift(true));
  e.add_column("LEAD", S, "Any", "Value periods rows later (default 1). Example: LEAD(col[price], 1)",
               {P("!column", "Any", "column"), P("periods", "Integer", "rows ahead")}, shift(false), py_shift(false),
               dask_shift(false));
  e.add_column(
      "ROLLING_MEAN", S, "Decimal",
      "Mean of the last window rows, empty until window values are there. Example: ROLLING_MEAN(col[price], 7)",
      {P("!column", N, "column"), P("!window", "Integer", "rows in the window")},
      [](ExprCompiler& c, const Args& a, int pos) {
        no_nested_window(c, a, "ROLLING_MEAN", pos);
        const qint64 k = const_int(c, a, 1, 1, "ROLLING_MEAN", pos);
        // A window of 0 would turn into a frame of -1 PRECEDING below.
        if (k < 1) c.fail("TypeError", QStringLiteral("ROLLING_MEAN at %1 needs a window of at least 1").arg(pos), pos);
        // The frame includes the current row, so it reaches back k - 1 rows: a window of 7 is 6
        // PRECEDING and the row itself.
        const QString w =
            QStringLiteral("OVER (%1 ROWS BETWEEN %2 PRECEDING AND CURRENT ROW)").arg(c.window_order()).arg(k - 1);
        // The mean appears only when all k rows of the frame hold a value. With a window of 3 the
        // first two rows count 1 and 2 and stay empty, and so does any row with a gap among its
        // last three.
        return window(
            QStringLiteral("CASE WHEN count(%1) %2 = %3 THEN avg(%4) %2 END").arg(a[0].sql, w).arg(k).arg(dbl(a[0])),
            LangType::Decimal);
      },
      py_rolling_mean, dask_rolling_mean);
  // RANK and PERCENT_RANK order by the values themselves.
  e.mark_row_order({"CUMSUM", "PCT_CHANGE", "LAG", "LEAD", "ROLLING_MEAN"});
}

}  // namespace tavrixcore::engine::lang::catalogue
