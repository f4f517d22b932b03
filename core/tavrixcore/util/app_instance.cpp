/*
 * Names a running process by pid and start time and tells from such a name whether it still runs,
 * using /proc. The optional tag is process-wide state behind a mutex.
 */
#include "tavrixcore/util/app_instance.h"

#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <mutex>

namespace tavrixcore {

namespace {

std::mutex& tag_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
QString& tag_of_process() {
  static auto* t = new QString;
  return *t;
}

}  // namespace

qint64 AppInstance::start_ticks(qint64 pid) {
  if (pid <= 0) return 0;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray s = stat.readAll();
  const qsizetype close_paren = s.lastIndexOf(')');
  if (close_paren < 0) return 0;
  // The program name in parentheses may itself hold spaces or ')', hence the search for the last
  // one. Skipping ") " makes fields[0] the state (field 3) and fields[19] the start time (field
  // 22).
  const QList<QByteArray> fields = s.mid(close_paren + 2).split(' ');
  if (fields.size() < 20 || fields[0] == "Z") return 0;
  return fields[19].toLongLong();
}

QString AppInstance::id() {
  static const auto* own = new QString(QStringLiteral("%1-%2").arg(getpid()).arg(start_ticks(getpid())));
  std::lock_guard<std::mutex> g(tag_mutex());
  return tag_of_process().isEmpty() ? *own : *own + QLatin1Char('-') + tag_of_process();
}

bool AppInstance::alive(const QString& id) {
  const QStringList parts = id.split(QLatin1Char('-'));
  if (parts.size() < 2) return false;
  bool pid_ok = false, start_ok = false;
  const qint64 pid = parts[0].toLongLong(&pid_ok);
  const qint64 start = parts[1].toLongLong(&start_ok);
  // start > 0 matters: start_ticks gives 0 for a dead pid, so "1234-0" would otherwise match.
  return pid_ok && start_ok && start > 0 && start_ticks(pid) == start;
}

void AppInstance::set_tag(const QString& tag) {
  QString clean;
  // Dropping '-' keeps the tag from adding parts to the id that alive() splits.
  for (const QChar c : tag)
    if (c.isLetterOrNumber() && c.unicode() < 128) clean += c;
  std::lock_guard<std::mutex> g(tag_mutex());
  tag_of_process() = clean;
}

}  // namespace tavrixcore
