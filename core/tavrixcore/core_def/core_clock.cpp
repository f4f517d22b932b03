/*
 * Reads the time through one replaceable atomic function pointer, so timestamps and waits alike
 * follow whichever source is installed.
 */
#include "tavrixcore/core_def/core_clock.h"

#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <atomic>

namespace tavrixcore {

namespace {
std::atomic<CoreClock::Source> source_{nullptr};
}  // namespace

qint64 CoreClock::now_ms() {
  const Source s = source_.load();
  return s ? s() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime CoreClock::now_utc() { return QDateTime::fromMSecsSinceEpoch(now_ms(), QTimeZone::utc()); }

bool CoreClock::wait_until(qint64 due_ms, const std::function<bool()>& stop, int slice_ms) {
  for (qint64 left = due_ms - now_ms(); left > 0; left = due_ms - now_ms()) {
    if (stop && stop()) return false;
    // Sleeps between 1 ms and slice_ms: with 120 ms left and slices of 50, a running clock gives
    // sleeps of about 50, 50 and 20.
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(left, 1, std::max(1, slice_ms))));
  }
  return true;
}

void CoreClock::set_source(Source source) { source_.store(source); }

}  // namespace tavrixcore
