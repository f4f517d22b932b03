/*
 * Turns nanoseconds since 1970 into date and time text, and converts to and from QDateTime. The
 * text is built by integer arithmetic in a caller's buffer: the value is split into days and time
 * of day, the days become a calendar date, and the fields are written in order. The string form
 * wraps that buffer and cuts it after the day for a plain date.
 */
#include "tavrixcore/frame/timestamp.h"

#include <QTimeZone>
#include <charconv>
#include <cstring>

namespace tavrixcore {

namespace {

// Rounds down where plain division rounds toward zero: -1 by 1000000 gives -1, not 0.
qint64 floor_div(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(qint64 z, qint64& y, unsigned& m, unsigned& d) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
  // 719468: era 4, day 135080 of it, year 369 of the era, day 306 of that year, which is 1
  // January; the year 1969 is then raised to 1970.
  z += 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<qint64>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  if (m <= 2) ++y;
}
}  // namespace

int Timestamp::text_to(char* buf, qint64 ns, bool utc) {
  // The day and the time into it, without days * NS_PER_DAY: on the first day a frame holds, that product is below
  // the 64-bit range.
  qint64 days = ns / NS_PER_DAY;
  qint64 rem = ns % NS_PER_DAY;
  if (rem < 0) {
    rem += NS_PER_DAY;
    --days;
  }
  qint64 y;
  unsigned mo, d;
  civil_from_days(days, y, mo, d);
  char* o = buf;
  auto two = [&o](qint64 v) {
    *o++ = static_cast<char>('0' + v / 10);
    *o++ = static_cast<char>('0' + v % 10);
  };
  // Pads the year to four digits, since to_chars writes none of the leading zeros: 45 becomes
  // "0045".
  if (y >= 0 && y < 1000)
    for (qint64 w = y < 10 ? 3 : y < 100 ? 2 : 1; w > 0; --w) *o++ = '0';
  o = std::to_chars(o, o + 12, y).ptr;
  *o++ = '-';
  two(mo);
  *o++ = '-';
  two(d);
  *o++ = ' ';
  const qint64 secs = rem / NS_PER_SEC;
  const qint64 frac = rem % NS_PER_SEC;
  two(secs / 3600);
  *o++ = ':';
  two((secs / 60) % 60);
  *o++ = ':';
  two(secs % 60);
  if (frac != 0) {
    *o++ = '.';
    const bool micro = frac % 1000 == 0;
    qint64 v = micro ? frac / 1000 : frac;
    const int width = micro ? 6 : 9;
    // Filled from the right while o stays put, which keeps leading zeros: 50 microseconds become
    // "000050".
    for (int i = width - 1; i >= 0; --i, v /= 10) o[i] = static_cast<char>('0' + v % 10);
    o += width;
  }
  if (utc) {
    std::memcpy(o, "+00:00", 6);
    o += 6;
  }
  return static_cast<int>(o - buf);
}

QString Timestamp::to_string() const {
  char buf[48];
  const int n = text_to(buf, ns_since_epoch, tz == QLatin1String("UTC"));
  // The buffer gets no terminating null; the search ends because a space is written after the day
  // in every case.
  if (date_only) return QString::fromLatin1(buf, static_cast<int>(std::strchr(buf, ' ') - buf));
  return QString::fromLatin1(buf, n);
}

QDateTime Timestamp::to_qdatetime() const {
  // Rounded down, so that a fraction of a millisecond before 1970 does not move the time forward.
  const qint64 ms = floor_div(ns_since_epoch, 1000000);
  if (tz.isEmpty()) {
    QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time());  // naive: local wall clock with the same fields
  }
  QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
  QTimeZone zone(tz.toUtf8());
  // A zone name Qt does not know leaves the time in UTC.
  return zone.isValid() ? dt.toTimeZone(zone) : dt;
}

// A zone on dt is neither converted nor kept: 10:00 in any zone gives a naive 10:00.
Timestamp Timestamp::from_qdatetime(const QDateTime& dt) {
  // Naive wall-clock fields become the stored value, as if they were UTC.
  QDateTime as_utc(dt.date(), dt.time(), QTimeZone::utc());
  return Timestamp{as_utc.toMSecsSinceEpoch() * 1000000, {}};
}

}  // namespace tavrixcore
