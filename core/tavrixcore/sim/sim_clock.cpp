/*
 * Shifts the system time by an offset kept in a file and read again on each query, so processes
 * sharing a simulation root see a change without a restart.
 */
#include "tavrixcore/sim/sim_clock.h"

#include <QFile>
#include <QJsonObject>
#include <QTimeZone>

#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {
qint64 offset_s() {
  const QString path = SimClock::file();
  if (!QFile::exists(path)) return 0;
  return SimEnv::read_json(path).value(QStringLiteral("offset_s")).toInteger();
}
}  // namespace

QString SimClock::file() { return SimEnv::root() + QStringLiteral("/clock.json"); }

qint64 SimClock::now_ms() { return QDateTime::currentMSecsSinceEpoch() + offset_s() * 1000; }

QDateTime SimClock::now_utc() { return QDateTime::fromMSecsSinceEpoch(now_ms(), QTimeZone::utc()); }

bool SimClock::advance(qint64 seconds) {
  // Stores the sum, not the step: advancing by 60 and then by 30 leaves an offset of 90.
  return SimEnv::write_json_private(file(), QJsonObject{{"offset_s", offset_s() + seconds}});
}

void SimClock::reset() { QFile::remove(file()); }

}  // namespace tavrixcore
