/*
 * Parses a frequency code into a unit and a multiple, and builds SQL that maps timestamps to
 * period numbers and back to a label date. parse() reduces aliases to one canonical unit, and the
 * other methods branch on that unit, so it must run first. ordinal_sql() numbers the period a
 * timestamp falls in, and label_sql() turns such a number into a timestamp at the start or end of
 * the period, depending on the unit. The two must use the same numbering for a unit. Neither
 * applies the multiple: the ordinals count single units.
 */
#include "tavrixcore/engine/lang/time_frequency.h"

#include <QHash>
#include <algorithm>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine::lang {

namespace {

// Days since Monday 1970-01-05 of the TIMESTAMP expression's date (negative before it).
QString monday_days(const QString& ts) {
  // Day 0 is a Monday, so the remainder by 7 is the weekday with Monday as 0. Thursday 1970-01-01
  // gives -4.
  return QStringLiteral("CAST(CAST(%1 AS DATE) - DATE '1970-01-05' AS BIGINT)").arg(ts);
}

// Business-day ordinal of a date (Saturday and Sunday fall into the preceding Friday).
QString bday_ordinal(const QString& ts) {
  const QString d = monday_days(ts);
  // Division here truncates toward zero, so the CASE lowers the week by one for a negative
  // remainder, and adding 7 brings the weekday back into 0 to 6. For day -4 the week is -1 and the
  // weekday 3, giving -5 + 3 = -2. Saturday, day 5, is capped at 4, the same as Friday.
  return QStringLiteral("((%1 // 7 - CASE WHEN %1 % 7 < 0 THEN 1 ELSE 0 END) * 5 + least(((%1 % 7) + 7) % 7, 4))")
      .arg(d);
}

QString date_to_ts(const QString& date_sql) { return QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(date_sql); }

// First and last business days of the month or quarter starting at `first` (a DATE) and ending at `last`.
QString first_bday(const QString& first) {
  // Moves a weekend date forward to Monday: Saturday 2024-06-01 becomes June 3.
  return QStringLiteral("(%1 + CAST(CASE isodow(%1) WHEN 6 THEN 2 WHEN 7 THEN 1 ELSE 0 END AS INTEGER))").arg(first);
}
QString last_bday(const QString& last) {
  // Moves a weekend date back to Friday: Sunday 2024-06-30 becomes June 28.
  return QStringLiteral("(%1 - CAST(CASE isodow(%1) WHEN 6 THEN 1 WHEN 7 THEN 2 ELSE 0 END AS INTEGER))").arg(last);
}

const QHash<QString, QString>& aliases() {
  // The keys are case-sensitive: "ms" is milliseconds but "MS" is month start. A new canonical
  // unit also needs a branch in both ordinal_sql() and label_sql(), or it falls through to the
  // year cases.
  static const QHash<QString, QString> a = {
      {"N", "N"},   {"U", "U"},     {"us", "U"},    {"L", "L"},   {"ms", "L"},    {"S", "S"},   {"T", "T"},
      {"min", "T"}, {"H", "H"},     {"BH", "BH"},   {"D", "D"},   {"B", "B"},     {"W", "W"},   {"M", "M"},
      {"MS", "MS"}, {"BM", "BM"},   {"BMS", "BMS"}, {"SM", "SM"}, {"SMS", "SMS"}, {"Q", "Q"},   {"QS", "QS"},
      {"BQ", "BQ"}, {"BQS", "BQS"}, {"Y", "Y"},     {"A", "Y"},   {"AS", "YS"},   {"YS", "YS"}, {"BA", "BY"},
      {"BY", "BY"}, {"BAS", "BYS"}, {"BYS", "BYS"}};
  return a;
}

qint64 unit_ns(const QString& u) {
  static const QHash<QString, qint64> ns = {{"N", 1},
                                            {"U", 1000},
                                            {"L", 1000000},
                                            {"S", 1000000000LL},
                                            {"T", 60000000000LL},
                                            {"H", 3600000000000LL},
                                            {"D", 86400000000000LL}};
  // 0 marks a unit without a fixed length, such as a month or a business day; the callers test for
  // it to choose calendar arithmetic.
  return ns.value(u, 0);
}

}  // namespace

TimeFrequency TimeFrequency::parse(const QString& code) {
  // [multiple] unit, spaces around either: "D", "15min", " 2 H "
  const QString t = code.trimmed();
  qsizetype i = 0;
  while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ++i;
  // Must be taken before i moves past the spaces. For " 2 H " the digits are "2" and the unit is
  // "H".
  const QStringView digits = QStringView(t).left(i);
  while (i < t.size() && t[i].isSpace()) ++i;
  const QString unit = t.mid(i);
  const bool letters = !unit.isEmpty() && std::all_of(unit.begin(), unit.end(), [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
  });
  TimeFrequency f;
  if (letters && aliases().contains(unit)) {
    bool ok = true;
    f.unit_ = aliases().value(unit);
    f.multiple_ = digits.isEmpty() ? 1 : digits.toLongLong(&ok);
    // A multiple of zero and a number too large for 64 bits both fall through to the throw, as do
    // codes such as "D2" or "1.5H".
    if (ok && f.multiple_ >= 1) return f;
  }
  throw InvalidInputError(QStringLiteral("Unknown time frequency '%1'").arg(code));
}

bool TimeFrequency::fixed_size() const { return unit_ns(unit_) > 0; }

QString TimeFrequency::ordinal_sql(const QString& ts, bool period_start) const {
  const qint64 ns = unit_ns(unit_);
  if (ns > 0) {
    const QString e = QStringLiteral("epoch_ns(CAST(%1 AS TIMESTAMP))").arg(ts);
    // Plain division truncates, which equals the floor when the remainder is not negative, as for
    // a timestamp exactly on a unit boundary. For 1969-12-31 23:30 in hours it would give 0, where
    // the form below gives -1.
    if (period_start) return QStringLiteral("(%1 // %2)").arg(e).arg(ns);
    // floor division (timestamps before 1970 are negative)
    return QStringLiteral("((%1 // %2) - CASE WHEN %1 % %2 < 0 THEN 1 ELSE 0 END)").arg(e).arg(ns);
  }
  // Counts months from year 0, so March 2024 is 2024 * 12 + 2 = 24290.
  const QString month = QStringLiteral("(CAST(year(%1) AS BIGINT) * 12 + month(%1) - 1)").arg(ts);
  const QString quarter = QStringLiteral("(CAST(year(%1) AS BIGINT) * 4 + (month(%1) - 1) // 3)").arg(ts);
  if (unit_ == "BH") {
    // business hours 09:00-17:00 Monday-Friday, numbered 8 a day; other times belong to the next one
    const QString d = monday_days(ts);
    const QString dow = QStringLiteral("(((%1 % 7) + 7) % 7)").arg(d);
    const QString week = QStringLiteral("(%1 // 7 - CASE WHEN %1 % 7 < 0 THEN 1 ELSE 0 END)").arg(d);
    const QString h = QStringLiteral("hour(%1)").arg(ts);
    // A week has 40 slots. Tuesday 1970-01-06 14:30 gives 8 + 14 - 9 = 13. From 17:00 on Friday
    // the weekday term becomes 5 * 8 = 40, which is already Monday's first slot of the next week.
    return QStringLiteral(
               "(CASE WHEN %1 >= 5 THEN (%2 + 1) * 40 "
               "WHEN %3 < 9 THEN %2 * 40 + %1 * 8 "
               "WHEN %3 >= 17 THEN %2 * 40 + (%1 + 1) * 8 "
               "ELSE %2 * 40 + %1 * 8 + %3 - 9 END)")
        .arg(dow, week, h);
  }
  if (unit_ == "B") return bday_ordinal(ts);
  if (unit_ == "W") {
    const QString d = monday_days(ts);
    return QStringLiteral("(%1 // 7 - CASE WHEN %1 % 7 < 0 THEN 1 ELSE 0 END)").arg(d);
  }
  if (unit_ == "M" || unit_ == "MS" || unit_ == "BM" || unit_ == "BMS") return month;
  // SM and SMS differ on the 15th: SM counts it in the first half, SMS in the second, and
  // label_sql() labels both with the 15th.
  if (unit_ == "SM") return QStringLiteral("(%1 * 2 + CASE WHEN day(%2) > 15 THEN 1 ELSE 0 END)").arg(month, ts);
  if (unit_ == "SMS") return QStringLiteral("(%1 * 2 + CASE WHEN day(%2) >= 15 THEN 1 ELSE 0 END)").arg(month, ts);
  if (unit_.contains('Q')) return quarter;
  return QStringLiteral("CAST(year(%1) AS BIGINT)").arg(ts);  // years
}

QString TimeFrequency::label_sql(const QString& ord) const {
  const qint64 ns = unit_ns(unit_);
  if (ns > 0) return QStringLiteral("CAST(make_timestamp_ns(%1 * %2) AS TIMESTAMP)").arg(ord).arg(ns);
  if (unit_ == "BH") {
    // Splits the ordinal into week, weekday and hour: 13 is week 0, day 1, hour 9 + 5, so Tuesday
    // 1970-01-06 14:00.
    const QString day =
        QStringLiteral("(DATE '1970-01-05' + CAST((%1 // 40) * 7 + (%1 % 40) // 8 AS INTEGER))").arg(ord);
    return QStringLiteral("(CAST(%1 AS TIMESTAMP) + to_hours(CAST(9 + %2 % 8 AS INTEGER)))").arg(day, ord);
  }
  if (unit_ == "B")
    return date_to_ts(QStringLiteral("(DATE '1970-01-05' + CAST((%1 // 5) * 7 + %1 % 5 AS INTEGER))").arg(ord));
  // Weeks run Monday to Sunday and carry the date of their Sunday, so week 0 is labelled
  // 1970-01-11.
  if (unit_ == "W") return date_to_ts(QStringLiteral("(DATE '1970-01-05' + CAST(%1 * 7 + 6 AS INTEGER))").arg(ord));
  // Reverses the month number: 24290 gives year 2024 and month 2 + 1, so 2024-03-01.
  auto month_first = [](const QString& m) {
    return QStringLiteral("make_date(CAST(%1 // 12 AS INTEGER), CAST(%1 % 12 + 1 AS INTEGER), 1)").arg(m);
  };
  if (unit_ == "M" || unit_ == "MS" || unit_ == "BM" || unit_ == "BMS") {
    const QString first = month_first(ord);
    const QString last = QStringLiteral("last_day(%1)").arg(first);
    if (unit_ == "M") return date_to_ts(last);
    if (unit_ == "MS") return date_to_ts(first);
    if (unit_ == "BM") return date_to_ts(last_bday(last));
    return date_to_ts(first_bday(first));
  }
  if (unit_ == "SM" || unit_ == "SMS") {
    const QString first = month_first(QStringLiteral("(%1 // 2)").arg(ord));
    const QString second_half = QStringLiteral("%1 % 2 = 1").arg(ord);
    if (unit_ == "SM")
      return date_to_ts(QStringLiteral("CASE WHEN %1 THEN last_day(%2) ELSE %2 + 14 END").arg(second_half, first));
    return date_to_ts(QStringLiteral("CASE WHEN %1 THEN %2 + 14 ELSE %2 END").arg(second_half, first));
  }
  if (unit_.contains('Q')) {
    // Three times the quarter number is the month number of its first month: 8097, the second
    // quarter of 2024, gives 24291, which is April.
    const QString first = month_first(QStringLiteral("(%1 * 3)").arg(ord));
    const QString last = QStringLiteral("last_day(%1 + INTERVAL 2 MONTH)").arg(first);
    if (unit_ == "Q") return date_to_ts(last);
    if (unit_ == "QS") return date_to_ts(first);
    // last_bday() adds whole days to its argument, so it needs a DATE.
    if (unit_ == "BQ") return date_to_ts(last_bday(QStringLiteral("CAST(%1 AS DATE)").arg(last)));
    return date_to_ts(first_bday(first));
  }
  const QString first = QStringLiteral("make_date(CAST(%1 AS INTEGER), 1, 1)").arg(ord);
  const QString last = QStringLiteral("make_date(CAST(%1 AS INTEGER), 12, 31)").arg(ord);
  if (unit_ == "Y") return date_to_ts(last);
  if (unit_ == "YS") return date_to_ts(first);
  if (unit_ == "BY") return date_to_ts(last_bday(last));
  return date_to_ts(first_bday(first));
}

}  // namespace tavrixcore::engine::lang
