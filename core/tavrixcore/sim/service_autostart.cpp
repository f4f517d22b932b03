#include "tavrixcore/sim/service_autostart.h"

#include <signal.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <mutex>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {

constexpr int HEALTH_LIMIT_MS = 10000;

std::mutex& start_mutex() {
  static std::mutex m;
  return m;
}
QList<qint64>& started() {
  static QList<qint64> l;
  return l;
}
// The services this process used: port and state folder, kept from the time of use, since the exit handler
// runs when the settings that name the folder may be gone (called with start_mutex held; never destroyed).
QList<std::pair<int, QString>>& used_services() {
  static auto* l = new QList<std::pair<int, QString>>;
  return *l;
}

QString users_path(int port) { return ServiceAutostart::state_dir(port) + QStringLiteral("/app_users.json"); }
QString users_in(const QString& state_dir) { return state_dir + QStringLiteral("/app_users.json"); }

// At exit (also when the program ends without its event loop's aboutToQuit); called with start_mutex held.
void hook_exit() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  if (QCoreApplication::instance())
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { ServiceAutostart::stop_started(); });
  std::atexit([] { ServiceAutostart::stop_started(); });
}

// This home's service on the port answers this application: it is one of the service's users.
void note_user(int port) {
  {
    std::lock_guard<std::mutex> g(start_mutex());
    for (const auto& [p, dir] : used_services())
      if (p == port) return;
    used_services().append({port, ServiceAutostart::state_dir(port)});
    hook_exit();
  }
  AppUsers::add_self(users_path(port));
}

// OURS: the service this home started (its instance id is the one in this home's service state); OTHER_HOME: a
// simulated service of another home; FOREIGN: any other program.
enum class Health { OURS, OTHER_HOME, FOREIGN, NONE };

QString recorded_instance_id(int port) {
  return SimEnv::read_json(ServiceAutostart::state_dir(port) + QStringLiteral("/service.json"))
      .value("instance_id")
      .toString();
}

Health health(int port, int timeout_ms) {
  ServiceRequest req;
  req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(port));
  req.timeout_ms = timeout_ms;
  const ServiceAnswer a = ServiceHttp::send_once(req);
  if (a.refused) return Health::NONE;
  if (!a.ok() || a.json.value("service").toString() != QLatin1String("tavrix-sim service")) return Health::FOREIGN;
  const QString id = a.json.value("instance_id").toString();
  return !id.isEmpty() && id == recorded_instance_id(port) ? Health::OURS : Health::OTHER_HOME;
}

OPResult other_home(int port) {
  return OPResult::fail(
      QStringLiteral("Port %1 is used by another Tavrix service; choose another port in Settings").arg(port),
      QStringLiteral("The service on this port was started for another home folder"),
      OPResultErrorCode::NOT_CONFIGURED);
}

OPResult other_program(int port) {
  return OPResult::fail(QStringLiteral("Port %1 is used by another program").arg(port), {},
                        OPResultErrorCode::NOT_CONFIGURED);
}

int port_of(const QUrl& host_url) { return host_url.port(host_url.scheme() == QLatin1String("https") ? 443 : 80); }

bool applies(const QUrl& host_url) {
  return ServiceHttp::is_loopback(host_url) && core_conf_glbl().sim__service_autostart.get();
}

bool is_service_process(qint64 pid, int port) {
  if (pid <= 0) return false;
  QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmd.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> argv = cmd.readAll().split('\0');
  return argv.size() >= 4 && argv[0].endsWith("tavrix-sim") && argv[1] == "service" &&
         argv.indexOf(QByteArray::number(port)) > 1;
}

void end_process(qint64 pid, int port) {
  if (!is_service_process(pid, port)) return;
  ::kill(pid_t(pid), SIGTERM);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && is_service_process(pid, port)) QThread::msleep(20);
  if (is_service_process(pid, port)) ::kill(pid_t(pid), SIGKILL);
}

OPResult start_once(int port) {
  const QString dir = ServiceAutostart::state_dir(port);
  QDir().mkpath(dir);
  const QString exe = SimEnv::sim_exe();
  if (!QFileInfo(exe).isExecutable())
    return OPResult::fail(QStringLiteral("The service simulation program is missing: %1").arg(exe),
                          QStringLiteral("Set TAVRIX_SIM_EXE to the tavrix-sim executable"),
                          OPResultErrorCode::NOT_CONFIGURED);
  QProcess p;
  p.setProgram(exe);
  p.setArguments({QStringLiteral("service"), QStringLiteral("--port"), QString::number(port)});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TAVRIX_SIM_ROOT"), QDir(SimEnv::root()).absolutePath());
  p.setProcessEnvironment(env);
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(dir + QStringLiteral("/service.out"), QIODevice::Append);
  p.setStandardErrorFile(dir + QStringLiteral("/service.out"), QIODevice::Append);
  qint64 pid = 0;
  if (!p.startDetached(&pid))
    return OPResult::fail(QStringLiteral("Could not start the simulated service on port %1").arg(port));
  {
    std::lock_guard<std::mutex> g(start_mutex());
    started().append(pid);
    hook_exit();
  }
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < HEALTH_LIMIT_MS) {
    const Health h = health(port, 1000);
    if (h == Health::OURS) {
      log_manager_glbl().get_logger().info(
          QStringLiteral("Started the simulated service on port %1 (pid %2)").arg(port).arg(pid));
      note_user(port);
      return OPResult::ok();
    }
    if (h == Health::OTHER_HOME && !is_service_process(pid, port)) return other_home(port);
    if (h == Health::FOREIGN && !is_service_process(pid, port)) return other_program(port);
    if (!is_service_process(pid, port) && ::kill(pid_t(pid), 0) != 0) break;
    QThread::msleep(SimEnv::fast() ? 20 : 100);
  }
  end_process(pid, port);
  {
    std::lock_guard<std::mutex> g(start_mutex());
    started().removeAll(pid);
  }
  const Health after = health(port, 1000);
  if (after == Health::OTHER_HOME) return other_home(port);
  if (after == Health::FOREIGN) return other_program(port);
  return OPResult::fail(QStringLiteral("The simulated service on port %1 did not start").arg(port),
                        QStringLiteral("See %1/service.out").arg(dir));
}

}  // namespace

OPResult ServiceAutostart::ensure_started(const QUrl& host_url) {
  if (!applies(host_url))
    return OPResult::fail(
        QStringLiteral("Auto-start does not apply to %1").arg(host_url.toString(QUrl::RemoveUserInfo)), {},
        OPResultErrorCode::NOT_SUPPORTED);
  const int port = port_of(host_url);
  // One start in this process, and across processes through the lock file.
  static std::mutex process_lock;
  std::lock_guard<std::mutex> g(process_lock);
  QDir().mkpath(SimEnv::root());
  QLockFile lock(SimEnv::root() + QStringLiteral("/service-%1.lock").arg(port));
  lock.setStaleLockTime(30000);
  if (!lock.tryLock(20000))
    return OPResult::fail(QStringLiteral("Another program is starting the simulated service on port %1").arg(port), {},
                          OPResultErrorCode::BUSY);
  switch (health(port, 2000)) {
    case Health::OURS:
      note_user(port);
      return OPResult::ok();
    case Health::OTHER_HOME:
      return other_home(port);
    case Health::FOREIGN:
      return other_program(port);
    case Health::NONE:
      break;
  }
  // A recorded service that no longer answers is stale: end it if it is still ours, then start anew.
  const QJsonObject rec = SimEnv::read_json(state_dir(port) + QStringLiteral("/service.json"));
  end_process(static_cast<qint64>(rec.value("pid").toDouble()), port);
  OPResult r = start_once(port);
  if (!r.success && r.error_code != OPResultErrorCode::NOT_CONFIGURED) r = start_once(port);
  return r;
}

OPResult ServiceAutostart::check_owner(const QUrl& host_url) {
  if (!applies(host_url)) return OPResult::fail({}, {}, OPResultErrorCode::NOT_SUPPORTED);
  const int port = port_of(host_url);
  const QString recorded = recorded_instance_id(port);
  static std::mutex m;
  static QHash<int, QString> verified;  // port -> instance id last proven to be this home's
  {
    std::lock_guard<std::mutex> g(m);
    if (!recorded.isEmpty() && verified.value(port) == recorded) return OPResult::ok();
  }
  const Health h = health(port, 2000);
  if (h == Health::OTHER_HOME) return other_home(port);
  if (h == Health::OURS) {
    {
      std::lock_guard<std::mutex> g(m);
      verified.insert(port, recorded);
    }
    note_user(port);
  }
  // Nothing listening (or another program): the request itself goes ahead and auto-start deals with it.
  return OPResult::ok();
}

QString ServiceAutostart::state_dir(int port) {
  if (port == QUrl(CoreDef::SAAS_SERVICE_URL).port()) return SimEnv::root() + QStringLiteral("/service");
  return SimEnv::root() + QStringLiteral("/service-%1").arg(port);
}

void ServiceAutostart::stop_started() {
  QList<qint64> pids;
  QList<std::pair<int, QString>> used;
  {
    std::lock_guard<std::mutex> g(start_mutex());
    pids = started();
    started().clear();
    used = used_services();
    used_services().clear();
  }
  // A service another living application on this home uses stays: that one stops it at its own quit.
  QList<int> kept;
  for (const auto& [port, dir] : used)
    if (AppUsers::leave(users_in(dir))) {
      kept << port;
      // The log is gone by the time the exit handler runs.
      if (QCoreApplication::instance())
        log_manager_glbl().get_logger().info(
            QStringLiteral("Left the simulated service on port %1 running: another application on this home uses it")
                .arg(port));
    }
  for (qint64 pid : pids) {
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmd.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> argv = cmd.readAll().split('\0');
    const qsizetype at = argv.indexOf("--port");
    const int port = at > 0 && at + 1 < argv.size() ? argv[at + 1].toInt() : 0;
    if (port > 0 && !kept.contains(port)) end_process(pid, port);
  }
  // A service this application used but did not start, and no other application uses any more.
  for (const auto& [port, dir] : used) {
    if (kept.contains(port)) continue;
    end_process(static_cast<qint64>(SimEnv::read_json(dir + QStringLiteral("/service.json")).value("pid").toDouble()),
                port);
  }
}

}  // namespace tavrixcore
