#include "tavrixcore/core_def/core_clock.h"

#include <QTimeZone>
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

void CoreClock::set_source(Source source) { source_.store(source); }

}  // namespace tavrixcore
