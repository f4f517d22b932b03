#pragma once

#include <QMetaType>
#include <QString>

namespace tavrixcore {

// A duration in nanoseconds.
struct Timedelta {
  qint64 ns = 0;
  // "D days HH:MM:SS" with ".ffffff" or ".fffffffff" when there is a fraction ("-1 days +23:59:59" style
  // for negative values: the day count is floored, the clock part is never negative).
  QString to_string() const;
  // "HH:MM:SS", with ".ffffff" or ".fffffffff" when there is a fraction, for 0 <= ns < one day.
  static QString clock_text(qint64 ns);
  bool operator==(const Timedelta& o) const = default;
};

}  // namespace tavrixcore

Q_DECLARE_METATYPE(tavrixcore::Timedelta)
