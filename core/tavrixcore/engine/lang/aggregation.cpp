#include "tavrixcore/engine/lang/aggregation.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine::lang {

namespace {

bool numeric_code(const QString& code) { return code != "min" && code != "max" && code != "count"; }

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
  const bool ok = is_numeric(type) || type == LangType::Boolean || type == LangType::Null ||
                  (code == "median" && type == LangType::DateTime);
  if (numeric_code(code) && !ok)
    throw InvalidInputError(
        QStringLiteral("Aggregation '%1' needs a numeric column; '%2' is %3").arg(code, column, to_string(type)));
}

LangType Aggregation::result_type(const QString& code, LangType type) {
  if (code == "count") return LangType::Integer;
  if (code == "min" || code == "max") return type;
  if (code == "sum" || code == "prod")
    return type == LangType::Integer || type == LangType::Boolean ? LangType::Integer : LangType::Decimal;
  if (code == "median" && type == LangType::DateTime) return LangType::DateTime;
  return LangType::Decimal;
}

QString Aggregation::sql(const QString& code, const QString& x, LangType type, int exact_scale) {
  if (exact_scale >= 0 && code == "sum") return QStringLiteral("sum(%1)").arg(x);
  if (exact_scale >= 0 && code == "mean") return QStringLiteral("avg(%1)").arg(x);
  const bool ints = type == LangType::Integer || type == LangType::Boolean;
  const QString v = num(x, type);
  if (code == "mean") return QStringLiteral("avg(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "sum")
    return ints ? QStringLiteral("CAST(sum(%1) AS BIGINT)").arg(v) : QStringLiteral("sum(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "median")
    return type == LangType::DateTime ? QStringLiteral("median(%1)").arg(x)
                                      : QStringLiteral("median(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "min" || code == "max") return QStringLiteral("%1(%2)").arg(code, x);
  if (code == "count") return QStringLiteral("count(%1)").arg(x);
  if (code == "std") return QStringLiteral("stddev_samp(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "var") return QStringLiteral("var_samp(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "prod")
    return ints ? QStringLiteral("CAST(product(%1) AS BIGINT)").arg(v)
                : QStringLiteral("product(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "skew") return QStringLiteral("skewness(CAST(%1 AS DOUBLE))").arg(v);
  if (code == "mad") return QStringLiteral("avg(%1)").arg(x);
  throw InvalidInputError(QStringLiteral("Unknown aggregation '%1'").arg(code));
}

QString Aggregation::mad_deviation(const QString& x, LangType type, const QString& partition_by) {
  const QString v = QStringLiteral("CAST(%1 AS DOUBLE)").arg(num(x, type));
  const QString over =
      partition_by.isEmpty() ? QStringLiteral("OVER ()") : QStringLiteral("OVER (PARTITION BY %1)").arg(partition_by);
  return QStringLiteral("abs(%1 - avg(%1) %2)").arg(v, over);
}

QString Aggregation::exact_sum_at_risk(const QString& x, int scale) {
  // Below 10^(37 - scale) every partial sum fits 37 digits, whatever the order of the rows.
  return QStringLiteral("coalesce(sum(abs(CAST(%1 AS DOUBLE))) >= 1e%2, false)").arg(x).arg(37 - scale);
}

QString Aggregation::empty_value(const QString& code) {
  if (code == "count" || code == "sum") return QStringLiteral("0");
  if (code == "prod") return QStringLiteral("1");
  return QStringLiteral("NULL");
}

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
