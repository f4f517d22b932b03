#include "tavrixcore/sim/app_users.h"

#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QLockFile>
#include <QSet>
#include <mutex>

#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/util/app_instance.h"

namespace tavrixcore {

namespace {

// Never destroyed: the exit handlers that stop daemons run after the static objects made after them are gone.
std::mutex& added_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
bool& counted() {
  static bool c = true;
  return c;
}

QSet<QString>& added_files() {
  static auto* s = new QSet<QString>;
  return *s;
}

bool alive(const QJsonObject& user) {
  const qint64 pid = static_cast<qint64>(user.value("pid").toDouble());
  const qint64 start = AppUsers::start_ticks(pid);
  return start != 0 && start == static_cast<qint64>(user.value("start").toDouble());
}

// Rewrites the users of `path` under its lock: the living ones, without `drop` (a pid), with `add` when set;
// `kept` marks a daemon left running on purpose. Returns the users kept.
QJsonArray update(const QString& path, qint64 drop, const QJsonObject& add, bool keep = false) {
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  const bool locked = lock.tryLock(5000);
  QJsonArray kept;
  const QJsonObject before = SimEnv::read_json(path);
  // An ended user that asked for the daemon to outlive it leaves it kept.
  bool left_kept = keep || before.value("kept").toBool();
  for (const QJsonValue& v : before.value("users").toArray()) {
    const QJsonObject u = v.toObject();
    const qint64 pid = static_cast<qint64>(u.value("pid").toDouble());
    if (!alive(u) && pid != drop && u.value("keeps").toBool()) left_kept = true;
    if (pid == drop || !alive(u) || (!add.isEmpty() && pid == static_cast<qint64>(add.value("pid").toDouble())))
      continue;
    kept.append(u);
  }
  // A new user takes the daemon over: its own wish counts from now on.
  if (!add.isEmpty()) {
    kept.append(add);
    left_kept = false;
  }
  QJsonObject users{{"users", kept}};
  if (left_kept) users.insert("kept", true);
  SimEnv::write_json_private(path, users);
  if (locked) lock.unlock();
  return kept;
}

}  // namespace

qint64 AppUsers::start_ticks(qint64 pid) { return AppInstance::start_ticks(pid); }

void AppUsers::not_an_application() {
  std::lock_guard<std::mutex> g(added_mutex());
  counted() = false;
}

void AppUsers::add_self(const QString& path, bool keeps) {
  {
    std::lock_guard<std::mutex> g(added_mutex());
    if (!counted() || added_files().contains(path)) return;
    added_files().insert(path);
  }
  add(path, getpid(), keeps);
}

void AppUsers::add(const QString& path, qint64 pid, bool keeps) {
  QJsonObject user{{"pid", pid}, {"start", start_ticks(pid)}};
  if (keeps) user.insert("keeps", true);
  update(path, 0, user);
}

bool AppUsers::leave(const QString& path) {
  {
    std::lock_guard<std::mutex> g(added_mutex());
    added_files().remove(path);
  }
  return !update(path, getpid(), {}).isEmpty();
}

bool AppUsers::in_use(const QString& path) {
  for (const QJsonValue& v : SimEnv::read_json(path).value("users").toArray())
    if (alive(v.toObject())) return true;
  return false;
}

void AppUsers::leave_running(const QString& path) {
  {
    std::lock_guard<std::mutex> g(added_mutex());
    added_files().remove(path);
  }
  update(path, getpid(), {}, true);
}

bool AppUsers::all_ended(const QString& path) {
  if (!QFile::exists(path)) return false;
  const QJsonObject o = SimEnv::read_json(path);
  if (o.value("kept").toBool()) return false;
  for (const QJsonValue& v : o.value("users").toArray())
    if (alive(v.toObject()) || v.toObject().value("keeps").toBool()) return false;
  return true;
}

bool AppUsers::is_user(const QString& path) {
  std::lock_guard<std::mutex> g(added_mutex());
  return added_files().contains(path);
}

}  // namespace tavrixcore
