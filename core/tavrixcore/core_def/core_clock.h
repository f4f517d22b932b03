#pragma once

#include <QDateTime>

namespace tavrixcore {

// The time that the core's token and session expiries read: the system clock, unless a test installed another
// source (the simulation's clock, which tests move on instead of waiting).
class CoreClock {
 public:
  using Source = qint64 (*)();  // milliseconds since the epoch
  static qint64 now_ms();
  static QDateTime now_utc();
  // Tests only; nullptr restores the system clock.
  static void set_source(Source source);
};

}  // namespace tavrixcore
