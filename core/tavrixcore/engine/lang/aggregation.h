#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "tavrixcore/engine/lang/lang_type.h"

namespace tavrixcore::engine::lang {

// Aggregation codes shared by GROUP_BY, TIME_SAMPLE and pivots ("mean", "sum", ..., "mad").
class Aggregation {
 public:
  static const QStringList& codes();
  static bool is_known(const QString& code);
  // Throws InvalidInputError for an unknown code or a numeric code on a non-numeric column.
  static void check(const QString& code, LangType type, const QString& column);
  // The aggregate over the per-row SQL `x` (NaN already null). For "mad", `x` must be the per-row
  // absolute deviation from the group mean (see mad_deviation), because DuckDB's mad is the median one.
  // `exact_scale`: `x` is an exact DECIMAL of that scale (-1: it is not). Its sum then stays exact (DECIMAL(38,s))
  // and its mean is the engine's average of the exact values (a DOUBLE); the other numeric codes read doubles.
  static QString sql(const QString& code, const QString& x, LangType type, int exact_scale = -1);
  // Whether `code` over an exact decimal reads the exact values (and may overflow them, see exact_sum_at_risk).
  static bool keeps_exact(const QString& code) { return code == "sum" || code == "mean"; }
  // Whether `code` gives one of the column's own values.
  static bool gives_a_value(const QString& code) { return code == "min" || code == "max"; }
  // Whether every sum of up to `rows` values of a DECIMAL(width, s) fits 38 digits whatever the values are (rows < 0:
  // not known, up to 2^63); where it does, no value needs to be read to know it.
  static bool exact_sum_fits_type(int width, qint64 rows);
  // Runs a query of one text value (null when there is none).
  using ReadOne = std::function<QString(const QString& sql)>;
  // The width of the values of `column_sql` (an exact DECIMAL of `scale`) over `from` (a table or a view) from the
  // engine's statistics of it, without a scan: the digits of the whole part of the larger magnitude of its smallest
  // and largest value (which bound every value), plus the scale; 0 where they give no bound.
  static int width_from_stats(const ReadOne& read, const QString& from, const QString& column_sql, int scale);
  // The same of the statistics' text ("[Min: -1.50, Max: 12.25][Has Null: ...]").
  static int width_from_stats_text(const QString& text, int scale);
  // Whether every sum of the column's values fits 38 digits by its type or by its statistics (no value read).
  static bool exact_sum_fits(const ReadOne& read, const QString& from, const QString& column_sql, int width, int scale,
                             qint64 rows);
  // An aggregate of `x`, an exact DECIMAL of `scale`, true when its exact sum might need more than 38 digits (the
  // engine then stops with an overflow): the sum and mean are taken in doubles instead. It bounds every partial sum
  // by the sum of the values' magnitudes, so one large value beside small ones leaves the sum exact.
  static QString exact_sum_at_risk(const QString& x, int scale);
  // The exact mean of `x`, a DECIMAL of `scale`, over `from` (a table or a subquery) as `sql_type`: the sum divided
  // by the count, rounded to the scale with halves away from zero; a scalar subquery, null without values. Only for
  // values whose sum fits 38 digits.
  static QString exact_mean_sql(const QString& x, int scale, const QString& sql_type, const QString& from);
  // Whether `code` over an exact decimal gives a double (mean, median, std, var, skew, mad).
  static bool gives_double_of_exact(const QString& code) {
    return numeric_result(code) && code != "sum" && code != "prod";
  }
  // The note on aggregates computed in doubles where the column holds exact decimals: the doubles (`doubles`,
  // output column names: means, medians, deviations...) and the sums that could pass 38 digits (`sums`); empty
  // when there are none.
  static QStringList exact_notes(const QString& step, const QStringList& doubles, const QStringList& sums);
  // Integer sums, in every step that sums: BIGINT where each result fits 64 bits, else the engine's wide integer
  // kept as an exact DECIMAL(38,0) (int64 values sum below 10^38 in fewer than 10^19 rows). The wide sum of the
  // per-row SQL `x`, an integer:
  static QString wide_integer_sum_sql(const QString& x);
  // The aggregate over results `sum_sql` (each a wide_integer_sum_sql) that is true when one passes 64 bits (a
  // margin kept for the double it is compared in).
  static QString wide_sum_past_64_bits(const QString& sum_sql);
  // The note on the sums kept as wide integers (`sums`, output column names); empty when there are none.
  static QStringList wide_sum_notes(const QString& step, const QStringList& sums);
  // The product of the per-row SQL `v` (a DOUBLE, or an integer): 0 where a value is 0, whatever the others are (an
  // overflow to infinity times 0 would give NaN, which reads as missing).
  static QString product_sql(const QString& v);
  // Per-row |x - mean of its group| for "mad": a window over the group keys ("" = one group).
  static QString mad_deviation(const QString& x, LangType type, const QString& partition_by);
  // What an empty time bucket shows: "0" for count and sum, "1" for prod, "NULL" otherwise.
  static QString empty_value(const QString& code);
  // The result's language type.
  static LangType result_type(const QString& code, LangType type);
  // Whether `code` computes a figure of the values (not min, max or count).
  static bool numeric_result(const QString& code) { return code != "min" && code != "max" && code != "count"; }
  // Quick-pivot method text ("Average", "Sum", ...) to its code, by case-insensitive prefix.
  static QString from_quick_pivot(const QString& text);
};

}  // namespace tavrixcore::engine::lang
