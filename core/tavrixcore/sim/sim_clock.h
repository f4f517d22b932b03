#pragma once

#include <QDateTime>

namespace tavrixcore {

// The simulation's time, read by the simulated service and workers for every expiry: the system clock moved on
// by "offset_s" of SimEnv::root()/clock.json. Only tests write that file (advance), so that tokens and sessions
// expire at once instead of after a wait; without it the time is the system's.
class SimClock {
 public:
  static qint64 now_ms();
  static qint64 now_s() { return now_ms() / 1000; }
  static QDateTime now_utc();
  // Tests only: moves the time of this simulation root on by that many seconds (they add up); false when the file
  // cannot be written.
  static bool advance(qint64 seconds);
  // Tests only: back to the system clock.
  static void reset();
  static QString file();
};

}  // namespace tavrixcore
