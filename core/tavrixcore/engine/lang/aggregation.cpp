/*
 * Turns an aggregation code and a column's per-row SQL into the SQL text that computes it, along
 * with the result's type and the notes shown to the user. The functions hold no state and build
 * text; width_from_stats alone runs a query, through the reader its caller passes. For an exact
 * decimal the caller first settles whether the sum fits 38 digits, by exact_sum_fits or by running
 * exact_sum_at_risk, and then passes the scale to sql for exact figures or -1 for doubles. Code
 * "mad" takes two stages: mad_deviation per row, then sql over its result.
 */
#include "tavrixcore/engine/lang/aggregation.h"

#include <algorithm>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine::lang {

namespace {

// A Boolean becomes 0 or 1, so that a sum counts the true values and a mean gives their share.
QString num(const QString& x, LangType type) {
  return type == LangType::Boolean ? QStringLiteral("CAST(%1 AS INTEGER)").arg(x) : x;
}

}  // namespace

const QStringList& Aggregation::codes() {
  static const QStringList c = {"mean", "sum", "median", "min", "max", "count", "std", "var", "prod", "skew", "mad"};
  return c;
}

bool Aggregation::is_known(const QString& code) { return codes().contains(code); }

void Aggregation::check(const QString& code, LangType type, const QString& column) {
  if (!is_known(code))
    throw InvalidInputError(QStringLiteral("Unknown aggregation '%1' for column '%2'").arg(code, column));
  // Null passes as numeric, so a column without a type of its own can be aggregated. DateTime
  // passes for the median alone; min, max and count skip this test since numeric_result is false
  // for them.
  const bool ok = is_numeric(type) || type == LangType::Boolean || type == LangType::Null ||
                  (code == "median" && type == LangType::DateTime);
  if (numeric_result(code) && !ok)
    throw InvalidInputError(
        QStringLiteral("Aggregation '%1' needs a numeric column; '%2' is %3").arg(code, column, to_string(type)));
}

// Must agree with the SQL that sql builds: Integer where it casts to BIGINT, Decimal where it
// computes in doubles, and the column's own type where one of its values comes back.
LangType Aggregation::result_type(const QString& code, LangType type) {
  if (code == "count") return LangType::Integer;
  if (code == "min" || code == "max") return type;
  if (code == "sum" || code == "prod")
    return type == LangType::Integer || type == LangType::Boolean ? LangType::Integer : LangType::Decimal;
  if (code == "median" && type == LangType::DateTime) return LangType::DateTime;
  return LangType::Decimal;
}

QString Aggregation::sql(const QString& code, const QString& x, LangType type, int exact_scale) {
  // These two come before the casts to DOUBLE below, which would round the exact digits. The
  // engine stops when such a sum overflows, so a caller passes a scale only after ruling that out.
  if (exact_scale >= 0 && code == "sum") return QStringLiteral("sum(%1)").arg(x);
  if (exact_scale >= 0 && code == "mean") return QStringLiteral("avg(%1)").arg(x);
  const bool ints = type == LangType::Integer || type == LangType::Boolean;
  const QString v = num(x, type);
  if (code == "mean") return QStringLiteral("avg(CAST(%1 AS DOUBLE))").arg(v);
  // The cast to BIGINT fails for a sum past 64 bits; wide_integer_sum_sql is the form for those.
  if (code == "sum")
    return ints ? QStringLiteral("CAST(sum(%1) AS BIGINT)").arg(v) : QStringLiteral("sum(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "median")
    return type == LangType::DateTime ? QStringLiteral("median(%1)").arg(x)
                                      : QStringLiteral("median(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "min" || code == "max") return QStringLiteral("%1(%2)").arg(code, x);
  if (code == "count") return QStringLiteral("count(%1)").arg(x);
  // A group holding an infinity has no finite spread: NaN, where the engine would stop the whole step (it reads
  // only the finite values, so that it computes at all).
  const auto finite_only = [&](const QString& agg) {
    return QStringLiteral(
               "CASE WHEN bool_or(isinf(CAST(%1 AS DOUBLE))) THEN CAST('NaN' AS DOUBLE) ELSE %2(CASE WHEN "
               "isinf(CAST(%1 AS DOUBLE)) THEN NULL ELSE CAST(%1 AS DOUBLE) END) END")
        .arg(v, agg);
  };
  if (code == "std") return finite_only(QStringLiteral("stddev_samp"));
  if (code == "var") return finite_only(QStringLiteral("var_samp"));
  if (code == "prod")
    return ints ? QStringLiteral("CAST(%1 AS BIGINT)").arg(product_sql(v))
                : product_sql(QStringLiteral("CAST(%1 AS DOUBLE)").arg(v));
  if (code == "skew") return finite_only(QStringLiteral("skewness"));
  // Here x is already the row's absolute deviation, so its plain average is the mean absolute
  // deviation.
  if (code == "mad") return QStringLiteral("avg(%1)").arg(x);
  throw InvalidInputError(QStringLiteral("Unknown aggregation '%1'").arg(code));
}

// For a group of 1, 2 and 6 the mean is 3 and the deviations are 2, 1 and 3, which sql then
// averages to 2. SQL allows no window inside an aggregate's argument, so this has to be computed
// in an inner query.
QString Aggregation::mad_deviation(const QString& x, LangType type, const QString& partition_by) {
  const QString v = QStringLiteral("CAST(%1 AS DOUBLE)").arg(num(x, type));
  const QString over =
      partition_by.isEmpty() ? QStringLiteral("OVER ()") : QStringLiteral("OVER (PARTITION BY %1)").arg(partition_by);
  return QStringLiteral("abs(%1 - avg(%1) %2)").arg(v, over);
}

// In a group of nulls alone bool_or is null, so the ELSE branch runs and the product is null, not
// 0.
QString Aggregation::product_sql(const QString& v) {
  return QStringLiteral("CASE WHEN bool_or(%1 = 0) THEN 0 ELSE product(%1) END").arg(v);
}

bool Aggregation::exact_sum_fits_type(int width, qint64 rows) {
  // rows values below 10^(width - s) each sum below rows * 10^(width - s): 38 digits hold it when rows < 10^(38 -
  // width)
  const int room = 38 - width;
  // Comes before the test on rows, so that an unknown row count still passes for widths up to 19.
  // It also keeps the loop below to at most 18 steps, whose 10^18 fits a qint64. Width 30 leaves
  // room 8: 99,999,999 rows pass and 100,000,000 do not.
  if (room >= 19) return true;  // 10^19 is more than 2^63 rows
  if (rows < 0 || room < 0) return false;
  qint64 limit = 1;
  for (int i = 0; i < room; ++i) limit *= 10;
  return rows < limit;
}

int Aggregation::width_from_stats(const ReadOne& read, const QString& from, const QString& column_sql, int scale) {
  try {
    return width_from_stats_text(
        read(QStringLiteral("SELECT CAST(stats(%1) AS VARCHAR) FROM %2 LIMIT 1").arg(column_sql, from)), scale);
  } catch (...) {
    // A failed statistics query counts as no bound, so the step goes on and the caller falls back
    // to another test.
    return 0;
  }
}

// With scale 2, "[Min: -1.50, Max: 12.25]" has one and two whole digits, so the width is 2 + 2 =
// 4. Text that departs from this form gives 0.
int Aggregation::width_from_stats_text(const QString& text, int scale) {
  // "[Min: <number>, Max: <number>]...", read by hand (asked in every step that sums an exact decimal): each number's
  // whole digits without a sign or leading zeros
  qsizetype i = 0;
  int whole = 0;
  for (const QLatin1String key : {QLatin1String("[Min: "), QLatin1String(", Max: ")}) {
    if (!QStringView(text).mid(i).startsWith(key)) return 0;
    i += key.size();
    if (i < text.size() && text[i] == QLatin1Char('-')) ++i;
    const auto digit = [&](qsizetype at) {
      return at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9');
    };
    if (!digit(i)) return 0;
    while (digit(i) && text[i] == QLatin1Char('0')) ++i;
    // Set after the leading zeros are skipped, so 0.05 has no whole digits and takes its width
    // from the scale alone.
    const qsizetype from = i;
    while (digit(i)) ++i;
    whole = std::max(whole, static_cast<int>(i - from));
    if (i < text.size() && text[i] == QLatin1Char('.')) {
      ++i;
      while (digit(i)) ++i;
    }
  }
  // A number must end right at the bracket; otherwise part of it was left unread and the digits
  // counted are no bound.
  if (i >= text.size() || text[i] != QLatin1Char(']')) return 0;
  // At least 1, because 0 means no bound: a column of zeros at scale 0 would otherwise look
  // unknown.
  return std::max(1, whole + scale);
}

bool Aggregation::exact_sum_fits(const ReadOne& read, const QString& from, const QString& column_sql, int width,
                                 int scale, qint64 rows) {
  // The type is tried first as it costs no query. False means not proven, not that the sum
  // overflows: a DECIMAL(38,2) fails by type, but values up to 12.25 have width 4 and pass for any
  // row count.
  if (exact_sum_fits_type(width, rows)) return true;
  if (!read) return false;
  const int seen = width_from_stats(read, from, column_sql, scale);
  return seen > 0 && exact_sum_fits_type(seen, rows);
}

// DECIMAL(38,s) holds whole parts below 10^(38-s). For scale 2 that is 10^36, and the test trips
// at 9.99e35. Without values the sum is null, which coalesce turns into false.
QString Aggregation::exact_sum_at_risk(const QString& x, int scale) {
  // Every partial sum is at most the sum of the magnitudes of the values summed so far, whatever the order of the
  // rows; the bound keeps a margin for the double it is computed in.
  return QStringLiteral("coalesce(sum(abs(CAST(%1 AS DOUBLE))) >= 9.99e%2, false)").arg(x).arg(37 - scale);
}

// Removing the point from the sum's text gives a count of smallest units. For -1.12 and -1.13 the
// sum -2.25 becomes -225; 225 // 2 is 112 with remainder 1, twice that reaches 2, so 113, and the
// sign and the unit 0.01 give -1.13. Working on the magnitude is what rounds halves away from zero
// on both sides.
QString Aggregation::exact_mean_sql(const QString& x, int scale, const QString& sql_type, const QString& from) {
  // The sum's digits as one integer, divided by the count with the remainder rounding the last digit.
  const QString unit = scale > 0 ? QStringLiteral(" * CAST('0.%1' AS DECIMAL(%2,%3))")
                                       .arg(QString(scale - 1, QLatin1Char('0')) + QLatin1Char('1'))
                                       .arg(scale + 1)
                                       .arg(scale)
                                 : QString();
  return QStringLiteral(
             "(SELECT CAST(CAST(sign(__u) * (abs(__u) // __n + CASE WHEN 2 * (abs(__u) % __n) >= __n THEN 1 ELSE 0 "
             "END) AS DECIMAL(38,0))%1 AS %2) FROM (SELECT CAST(replace(CAST(sum(%3) AS VARCHAR), '.', '') AS HUGEINT) "
             "AS __u, CAST(count(%3) AS HUGEINT) AS __n FROM %4))")
      .arg(unit, sql_type, x, from);
}

QString Aggregation::wide_integer_sum_sql(const QString& x) {
  return QStringLiteral("CAST(sum(CAST(%1 AS HUGEINT)) AS DECIMAL(38,0))").arg(x);
}

// The 64-bit limit is about 9.223e18, so a sum slightly below it is already kept wide. Without any
// sum max is null, read as false.
QString Aggregation::wide_sum_past_64_bits(const QString& sum_sql) {
  return QStringLiteral("coalesce(max(abs(CAST(%1 AS DOUBLE))) >= 9.2e18, false)").arg(sum_sql);
}

QStringList Aggregation::wide_sum_notes(const QString& step, const QStringList& sums) {
  if (sums.isEmpty()) return {};
  QStringList q;
  for (const QString& c : sums) q << QStringLiteral("'%1'").arg(c);
  return {QStringLiteral("%1: sums of integers past 64 bits are exact decimals of up to 38 digits: %2.")
              .arg(step, q.join(QStringLiteral(", ")))};
}

QStringList Aggregation::exact_notes(const QString& step, const QStringList& doubles, const QStringList& sums) {
  QStringList out;
  auto names = [](const QStringList& cols) {
    QStringList q;
    for (const QString& c : cols) q << QStringLiteral("'%1'").arg(c);
    return q.join(QStringLiteral(", "));
  };
  if (!sums.isEmpty())
    out << QStringLiteral(
               "%1: exact sums that could need more than 38 digits were computed in doubles (about 16 significant "
               "digits): %2.")
               .arg(step, names(sums));
  if (!doubles.isEmpty())
    out << QStringLiteral(
               "%1: means, medians, deviations and the other figures of exact decimals but sums, minima and maxima "
               "are doubles (about 16 significant digits): %2.")
               .arg(step, names(doubles));
  return out;
}

QString Aggregation::empty_value(const QString& code) {
  if (code == "count" || code == "sum") return QStringLiteral("0");
  if (code == "prod") return QStringLiteral("1");
  return QStringLiteral("NULL");
}

// No prefix here begins another, so their order does not matter. "Maximum" gives "max"; a text
// that matches none throws, "Count" among them.
QString Aggregation::from_quick_pivot(const QString& text) {
  const QString t = text.trimmed().toLower();
  static const QList<QPair<QString, QString>> prefixes = {{"average", "mean"}, {"sum", "sum"},  {"median", "median"},
                                                          {"min", "min"},      {"max", "max"},  {"std", "std"},
                                                          {"var", "var"},      {"prod", "prod"}};
  for (const auto& p : prefixes)
    if (!t.isEmpty() && t.startsWith(p.first)) return p.second;
  throw InvalidInputError(QStringLiteral("Unknown Aggregation function for quick pivot: %1").arg(text));
}

}  // namespace tavrixcore::engine::lang
