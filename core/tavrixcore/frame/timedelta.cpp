/*
 * Writes a duration as a floored day count and a clock time within that day.
 */
#include "tavrixcore/frame/timedelta.h"

#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore {

QString Timedelta::to_string() const {
  qint64 days = ns / NS_PER_DAY;
  qint64 rem = ns % NS_PER_DAY;
  // Division truncates toward zero, so minus one second gives 0 days and -1 s; borrowing a day
  // makes it "-1 days +23:59:59".
  if (rem < 0) {
    rem += NS_PER_DAY;
    --days;
  }
  return QString::number(days) + QStringLiteral(" days ") + (days < 0 ? QStringLiteral("+") : QString()) +
         clock_text(rem);
}

QString Timedelta::clock_text(qint64 ns) {
  constexpr qint64 NS_PER_SEC = 1000000000LL;
  const qint64 secs = ns / NS_PER_SEC;
  const qint64 frac = ns % NS_PER_SEC;
  QString s = QStringLiteral("%1:%2:%3")
                  .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                  .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                  .arg(secs % 60, 2, 10, QLatin1Char('0'));
  if (frac != 0) {
    // Whole microseconds take six digits, anything finer nine: half a second is ".500000", one
    // nanosecond ".000000001".
    if (frac % 1000 == 0)
      s += QStringLiteral(".%1").arg(frac / 1000, 6, 10, QLatin1Char('0'));
    else
      s += QStringLiteral(".%1").arg(frac, 9, 10, QLatin1Char('0'));
  }
  return s;
}

}  // namespace tavrixcore
