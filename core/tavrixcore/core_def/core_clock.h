#pragma once

#include <QDateTime>
#include <functional>

namespace tavrixcore {

// The time that the core's token and session expiries read: the system clock, unless a test installed another
// source (the simulation's clock, which tests move on instead of waiting).
class CoreClock {
 public:
  using Source = qint64 (*)();  // milliseconds since the epoch
  static qint64 now_ms();
  static QDateTime now_utc();
  // Blocks until the clock reaches due_ms (looking every slice_ms, so a moved clock is followed at once) or
  // until stop() is true; false when stopped first.
  static bool wait_until(qint64 due_ms, const std::function<bool()>& stop = {}, int slice_ms = 50);
  // Tests only; nullptr restores the system clock.
  static void set_source(Source source);
};

}  // namespace tavrixcore
