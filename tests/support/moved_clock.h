#pragma once

#include <QDateTime>
#include <atomic>

#include "tavrixcore/core_def/core_clock.h"

// The core's clock for the life of this object: the system's, moved on only when the test says so, so that a
// wait on it ends at once instead of after its time.
class MovedClock {
 public:
  MovedClock() { tavrixcore::CoreClock::set_source(&now); }
  ~MovedClock() {
    tavrixcore::CoreClock::set_source(nullptr);
    offset().store(0);
  }
  MovedClock(const MovedClock&) = delete;
  MovedClock& operator=(const MovedClock&) = delete;

  void move_on(qint64 seconds) { offset() += seconds * 1000; }

 private:
  static std::atomic<qint64>& offset() {
    static std::atomic<qint64> o{0};
    return o;
  }
  static qint64 now() { return QDateTime::currentMSecsSinceEpoch() + offset().load(); }
};
