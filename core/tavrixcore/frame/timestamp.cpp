#include "tavrixcore/frame/timestamp.h"

#include <QTimeZone>

#include "tavrixcore/frame/timedelta.h"

namespace tavrixcore {

namespace {
constexpr qint64 NS_PER_SEC = 1000000000LL;
constexpr qint64 NS_PER_DAY = 86400LL * NS_PER_SEC;

qint64 floor_div(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(qint64 z, qint64& y, unsigned& m, unsigned& d) {
  z += 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<qint64>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}
}  // namespace

QString Timestamp::to_string() const {
  const qint64 days = floor_div(ns_since_epoch, NS_PER_DAY);
  const qint64 rem = ns_since_epoch - days * NS_PER_DAY;
  qint64 y;
  unsigned mo, d;
  civil_from_days(days, y, mo, d);
  QString s = QStringLiteral("%1-%2-%3")
                  .arg(y, 4, 10, QLatin1Char('0'))
                  .arg(mo, 2, 10, QLatin1Char('0'))
                  .arg(d, 2, 10, QLatin1Char('0'));
  if (date_only) return s;
  s += QLatin1Char(' ') + Timedelta::clock_text(rem);
  if (tz == QLatin1String("UTC")) s += QStringLiteral("+00:00");
  return s;
}

QDateTime Timestamp::to_qdatetime() const {
  const qint64 ms = floor_div(ns_since_epoch, 1000000);
  if (tz.isEmpty()) {
    QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time());  // naive: local wall clock with the same fields
  }
  QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
  QTimeZone zone(tz.toUtf8());
  return zone.isValid() ? dt.toTimeZone(zone) : dt;
}

Timestamp Timestamp::from_qdatetime(const QDateTime& dt) {
  // Naive wall-clock fields become the stored value, as if they were UTC.
  QDateTime as_utc(dt.date(), dt.time(), QTimeZone::utc());
  return Timestamp{as_utc.toMSecsSinceEpoch() * 1000000, {}};
}

}  // namespace tavrixcore
