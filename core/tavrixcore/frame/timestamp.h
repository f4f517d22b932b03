#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace tavrixcore {

inline constexpr qint64 NS_PER_SEC = 1000000000LL;
inline constexpr qint64 NS_PER_DAY = 86400LL * NS_PER_SEC;

// A point in time with nanosecond precision. A naive value (tz "") is wall-clock time; with a zone the
// value is a UTC instant shown in that zone.
struct Timestamp {
  qint64 ns_since_epoch = 0;
  QString tz;              // "" = naive
  bool date_only = false;  // a calendar date (midnight of that day), shown without a time

  // "YYYY-MM-DD HH:MM:SS", plus ".ffffff" or ".fffffffff" when there is a fraction, plus "+00:00" for UTC;
  // "YYYY-MM-DD" for a date.
  QString to_string() const;
  // to_string()'s text of `ns` into buf (room for 40 chars), "+00:00" when `utc`; returns its length.
  static int text_to(char* buf, qint64 ns, bool utc);
  QDateTime to_qdatetime() const;  // millisecond precision
  static Timestamp from_qdatetime(const QDateTime& dt);
  // The same point in time (a date equals the midnight time of that day).
  bool operator==(const Timestamp& o) const { return ns_since_epoch == o.ns_since_epoch && tz == o.tz; }
};

}  // namespace tavrixcore

Q_DECLARE_METATYPE(tavrixcore::Timestamp)
