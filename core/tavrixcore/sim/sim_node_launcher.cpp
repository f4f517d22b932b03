/*
 * Runs simulated Cloud Workers as detached daemon processes, with one folder per worker holding
 * its state. node.json is the launcher's record, daemon.json supplies the daemon's own state and
 * ports, and app_users.json tracks the applications using it. Launching writes the record and then
 * spawns; a later start spawns again from the same record. Status is worked out on each call from
 * the record, /proc and a health request, so a pid in a record counts for nothing until it is
 * matched to its folder. At quit, a hook stops the daemons or leaves them running, depending on
 * the keep setting.
 */
#include "tavrixcore/sim/sim_node_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <mutex>
#include <string>
#include <vector>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

// Guards the list of started pids and the flag in hook_quit. It is not recursive, so code holding
// it must not call kill_daemon or started_pids, which lock it themselves.
std::mutex& started_mutex() {
  static std::mutex m;
  return m;
}
QList<qint64>& started_list() {
  static QList<qint64> l;
  return l;
}

QString record_path(const QString& node_dir) { return node_dir + QStringLiteral("/node.json"); }
QString daemon_path(const QString& node_dir) { return node_dir + QStringLiteral("/daemon.json"); }

QString random_hex(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QString::number(QRandomGenerator::system()->bounded(16), 16);
  return s;
}

// Reads the record, changes it and writes it back whole, so keys not named here survive. Entries
// in extra are inserted last and win over state. A failed write is not reported to the caller.
void write_state(const QString& node_dir, NodeState state, const QJsonObject& extra = {}) {
  QJsonObject rec = SimEnv::read_json(record_path(node_dir));
  rec.insert("state", name(state));
  for (auto it = extra.begin(); it != extra.end(); ++it) rec.insert(it.key(), it.value());
  SimEnv::write_json_private(record_path(node_dir), rec);
}

// GET /health with the node's token; true when the daemon answers 200.
bool health(int port, const QString& token, bool* ready) {
  QTcpSocket sock;
  sock.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!sock.waitForConnected(1000)) return false;
  sock.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8() +
             "\r\nConnection: close\r\n\r\n");
  // The reply may arrive in pieces. Reading goes on until the header end and a closing brace have
  // been seen, the connection has ended, or about two seconds have passed.
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 2000) {
    // A wait that merely times out does not end the loop while the socket is still connected; a
    // slow daemon gets further rounds.
    if (!sock.waitForReadyRead(200) && sock.state() != QAbstractSocket::ConnectedState) break;
    got += sock.readAll();
    if (got.contains("\r\n\r\n") && got.contains("}")) break;
  }
  // Collects what was left in the buffer when the loop ended because of the disconnect.
  got += sock.readAll();
  if (!got.startsWith("HTTP/1.1 200")) return false;
  *ready = got.contains("\"ready\":true");
  return true;
}

// Pids are reused, so a pid is stored together with its start time; the pair identifies one
// process where the number alone would not.
qint64 start_ticks(qint64 pid) { return AppUsers::start_ticks(pid); }

// The applications using the node's daemon.

QJsonObject this_owner() {
  return QJsonObject{{"owner_pid", qint64(getpid())}, {"owner_start", start_ticks(getpid())}};
}

// Arguments and environment as execve wants them, built before the fork; the pointers point into the strings,
// so it is neither copied nor moved.
struct ExecVectors {
  ExecVectors(const QStringList& args, const QStringList& env) {
    // All strings are stored before the first pointer is taken. A growing vector moves its
    // strings, and a short string keeps its characters inside the object, so earlier pointers
    // would dangle.
    for (const QString& a : args) argv_s.push_back(a.toStdString());
    for (const QString& e : env) env_s.push_back(e.toStdString());
    for (auto& s : argv_s) argv.push_back(s.data());
    // execve finds the end of both arrays by a null pointer.
    argv.push_back(nullptr);
    for (auto& s : env_s) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;
  std::vector<std::string> argv_s, env_s;
  std::vector<char*> argv, envp;
};

// Stops the daemons this application started or used when it quits, unless nodes are kept running (called with
// started_mutex held).
void hook_quit() {
  static bool hooked = false;
  // Without an application object the flag stays false, so a later call can still make the
  // connection. Once made, it is not repeated, and the quit handler runs once.
  if (!hooked && QCoreApplication::instance()) {
    hooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
      if (!core_conf_glbl().sim__keep_nodes_running.get())
        SimNodeLauncher::stop_started();
      else
        SimNodeLauncher::leave_running();
    });
  }
}

// Lists a started daemon, to be stopped when the application quits unless nodes are kept running.
void remember_started(qint64 pid) {
  std::lock_guard<std::mutex> g(started_mutex());
  hook_quit();
  started_list().append(pid);
}

// Starts `exe` as a daemon: in a session of its own (a double fork, so init adopts it), stdin from /dev/null,
// stdout and stderr appended to `out_path`, no other descriptors. The daemon's pid, or -1.
pid_t spawn_detached(const std::string& exe, const ExecVectors& exec_vectors, const std::string& out_path) {
  // Taken before the fork: in a child of a multi-threaded process another thread's heap lock may
  // stay held for good, so the children must not allocate.
  char* const* argv = exec_vectors.argv.data();
  char* const* envp = exec_vectors.envp.data();
  int fds[2];
  // The pipe carries the grandchild's pid back, since fork tells it to the middle process and not
  // to this one.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t mid = fork();
  if (mid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (mid == 0) {
    // The middle process leads the new session and exits at once. The daemon is not the session
    // leader and so does not acquire a terminal by opening one.
    setsid();
    const pid_t g = fork();
    if (g == 0) {
      // Makes the daemon's pid its process group id as well. kill_daemon signals that group, which
      // reaches child processes that stayed in it.
      setpgid(0, 0);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (in >= 0) dup2(in, 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      // Descriptors inherited from the application would otherwise stay open in the daemon,
      // keeping its sockets and files in use after it quits.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      execve(exe.c_str(), argv, envp);
      // Reached when execve fails. _exit skips the exit handlers and buffered output copied from
      // the application, which must not run twice.
      _exit(127);
    }
    // A failed second fork sends -1, which the test for a positive pid in the parent turns into
    // failure.
    const pid_t sent = g;
    (void)!write(fds[1], &sent, sizeof sent);
    _exit(0);
  }
  // With this end still open, the read below would never see the end of the pipe if the middle
  // process died before writing.
  close(fds[1]);
  int st = 0;
  // Reaps the middle process so that no zombie remains. Waiting before reading cannot block on the
  // pipe, as a single pid fits into its buffer.
  waitpid(mid, &st, 0);
  pid_t pid = -1;
  const ssize_t n = read(fds[0], &pid, sizeof pid);
  close(fds[0]);
  return n == sizeof pid && pid > 0 ? pid : -1;
}

}  // namespace

QUrl SimNodeStatus::ws_url(const QString& path) const {
  QUrl u;
  u.setScheme(QStringLiteral("ws"));
  u.setHost(QStringLiteral("127.0.0.1"));
  u.setPort(ws_port);
  u.setPath(path);
  return u;
}

std::pair<SimNodeStatus, OPResult> SimNodeLauncher::launch(const SimLaunchSpec& spec) {
  const QString instance_id = spec.instance_id_prefix + random_hex(17);
  const QString dir = spec.nodes_root + QLatin1Char('/') + instance_id;
  if (!QDir().mkpath(dir + QStringLiteral("/home/.tavrix")) || !QDir().mkpath(dir + QStringLiteral("/logs")))
    return {SimNodeStatus(), OPResult::fail(QStringLiteral("Could not create the Cloud Worker folder %1").arg(dir))};
  // The folder will hold the node's token and startup script, so it is closed to other users.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QJsonObject rec{{"instance_id", instance_id},
                  {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                  {"name", spec.name.isEmpty() ? QStringLiteral("Worker-") + instance_id.right(4) : spec.name},
                  {"region", spec.region_key},
                  {"instance_type", spec.instance_type},
                  {"cpu_cores", spec.cpu_cores},
                  {"memory_gb", spec.memory_gb},
                  {"local_ssd_gb", spec.local_ssd_gb},
                  {"template_id", spec.template_id},
                  {"version", spec.version},
                  {"state", name(NodeState::PENDING)},
                  {"pid", 0},
                  {"ws_port", 0},
                  {"page_port", 0},
                  {"token", SimEnv::new_token()},
                  {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                  {"disk_size_gb", spec.disk_size_gb},
                  {"auto_shut_down_minutes", spec.auto_shut_down_minutes},
                  {"startup_script", spec.startup_script},
                  {"extras", spec.extras}};
  // The fault file can hold {"capacity_not_available": ["type-a"]}; a launch of "type-a" then
  // fails, but its record is written in that state and the worker still shows up in list().
  const QJsonArray full = SimEnv::faults().value("capacity_not_available").toArray();
  if (full.contains(QJsonValue(spec.instance_type))) {
    rec.insert("state", name(NodeState::CAPACITY_NOT_AVAILABLE));
    SimEnv::write_json_private(record_path(dir), rec);
    return {status(dir),
            OPResult::fail(QStringLiteral("No capacity is available for instance type %1").arg(spec.instance_type), {},
                           OPResultErrorCode::CAPACITY_NOT_AVAILABLE)};
  }
  // The record has to exist before the spawn, because the daemon receives its path as an argument
  // and spawn merges the pid into it.
  if (!SimEnv::write_json_private(record_path(dir), rec))
    return {SimNodeStatus(), OPResult::fail(QStringLiteral("Could not write %1").arg(record_path(dir)))};
  for (auto it = spec.home_settings_files.begin(); it != spec.home_settings_files.end(); ++it) {
    // Keys are plain file names. A slash could lead out of the settings folder, and the
    // leading-dot test also covers "..".
    if (it.key().contains(QLatin1Char('/')) || it.key().startsWith(QLatin1Char('.'))) continue;
    const QString path = dir + QStringLiteral("/home/.tavrix/") + it.key();
    try {
      SafeWrite::File f(path);
      f.open(0600);
      f.write(it.value());
      f.commit(0600);
    } catch (const Error& e) {
      return {SimNodeStatus(), OPResult::fail(e.message())};
    }
  }
  const OPResult r = spawn(dir);
  if (!r.success) {
    // A launch that did not start leaves nothing behind: no record holds a later launch back.
    const SimNodeStatus failed = status(dir);
    // The status above was read first; after this removal it would come back as an empty record.
    QDir(dir).removeRecursively();
    return {failed, r};
  }
  return {status(dir), OPResult::ok(QStringLiteral("Launched %1").arg(rec.value("name").toString()))};
}

OPResult SimNodeLauncher::spawn(const QString& node_dir) {
  // A daemon.json from an earlier run would make status() report its old state and ports for the
  // new process.
  QFile::remove(daemon_path(node_dir));
  const QString exe = SimEnv::sim_exe();
  if (!QFileInfo(exe).isExecutable())
    return OPResult::fail(QStringLiteral("The Cloud Worker simulation program is missing: %1").arg(exe),
                          QStringLiteral("It is built with the application (scripts/run.sh, or cmake --build build "
                                         "--target tavrix-sim); TAVRIX_SIM_EXE may name another tavrix-sim."),
                          OPResultErrorCode::NOT_CONFIGURED);
  const QStringList args{exe,
                         QStringLiteral("node"),
                         QStringLiteral("--home"),
                         node_dir + QStringLiteral("/home"),
                         QStringLiteral("--state"),
                         record_path(node_dir)};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Made absolute so that the path does not depend on the daemon's working directory.
  env.insert(QStringLiteral("TAVRIX_SIM_ROOT"), QDir(SimEnv::root()).absolutePath());
  env.insert(QStringLiteral("TAVRIX_HOME"), node_dir + QStringLiteral("/home"));
  env.insert(QString::fromLatin1(SimEnv::PYTHON_MEMORY_LIMIT_ENV), core_conf_glbl().python__memory_limit.get());
  const ExecVectors exec_vectors(args, env.toStringList());
  const pid_t pid =
      spawn_detached(exe.toStdString(), exec_vectors, (node_dir + QStringLiteral("/logs/daemon.out")).toStdString());
  if (pid <= 0) return OPResult::fail(QStringLiteral("Could not start the Cloud Worker daemon"));
  // Records pid and owner together. The owner's pid and start time let a later application
  // recognise that the one which started this daemon has ended.
  QJsonObject started = this_owner();
  started.insert("pid", qint64(pid));
  started.insert("ws_port", 0);
  write_state(node_dir, NodeState::PENDING, started);
  // Until exec the new process still looks like this one: wait until it is the daemon (or gone).
  QElapsedTimer t;
  // is_daemon goes by the command line, which until exec is still the application's; returning
  // earlier would let status() report STOPPED. Signal 0 delivers nothing and just tests that the
  // process exists. The wait gives up after five seconds.
  t.start();
  while (!is_daemon(pid, node_dir) && ::kill(pid, 0) == 0 && t.elapsed() < 5000) QThread::msleep(2);
  remember_started(pid);
  AppUsers::add_self(users_path(node_dir), core_conf_glbl().sim__keep_nodes_running.get());
  log_manager_glbl().get_logger().info(
      QStringLiteral("Started Cloud Worker daemon %1 (pid %2)").arg(node_dir).arg(pid));
  return OPResult::ok();
}

// Matches a pid to this node by what /proc says about it. The check is repeated before signals are
// sent, because a recorded pid may since belong to an unrelated process.
bool SimNodeLauncher::is_daemon(qint64 pid, const QString& node_dir) {
  if (pid <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray s = stat.readAll();
  // The program name sits in parentheses and may contain some itself. In "42 (a) b) S 1" the last
  // one is the true end, and the state letter follows two characters later. Z marks a process that
  // has ended but is not yet reaped.
  const qsizetype close_paren = s.lastIndexOf(')');
  if (close_paren < 0 || s.mid(close_paren + 2, 1) == "Z") return false;
  QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmd.open(QIODevice::ReadOnly)) return false;
  // Arguments are separated by null bytes. The record path after "--state" is what tells this
  // node's daemon from that of another node.
  const QList<QByteArray> argv = cmd.readAll().split('\0');
  if (argv.size() < 5 || !argv[0].endsWith("tavrix-sim") || argv[1] != "node") return false;
  const qsizetype at = argv.indexOf("--state");
  return at >= 0 && at + 1 < argv.size() && QString::fromLocal8Bit(argv[at + 1]) == record_path(node_dir);
}

// Builds a snapshot from the least costly evidence to the most: the record, then the process, then
// daemon.json, then a health request. It can also write, moving the record to RUNNING once the
// daemon reports ready.
SimNodeStatus SimNodeLauncher::status(const QString& node_dir) {
  SimNodeStatus st;
  st.dir = node_dir;
  st.record = SimEnv::read_json(record_path(node_dir));
  const QJsonObject& r = st.record;
  st.instance_id = r.value("instance_id").toString();
  st.uuid = r.value("uuid").toString();
  st.name = r.value("name").toString();
  st.region_key = r.value("region").toString();
  st.instance_type = r.value("instance_type").toString();
  st.template_id = r.value("template_id").toString();
  st.version = r.value("version").toString();
  st.cpu_cores = r.value("cpu_cores").toDouble();
  st.memory_gb = r.value("memory_gb").toDouble();
  st.created = QDateTime::fromString(r.value("created").toString(), Qt::ISODateWithMs);
  st.disk_size_gb = static_cast<qint64>(r.value("disk_size_gb").toDouble());
  st.auto_shut_down_minutes = r.value("auto_shut_down_minutes").toInt();
  st.pid = static_cast<qint64>(r.value("pid").toDouble());
  // No record: the worker and its folder are gone (a terminated container removes both).
  if (r.isEmpty()) {
    st.state = NodeState::TERMINATED;
    return st;
  }
  const NodeState recorded = NodeState_from_string(r.value("state").toString());
  // These states are taken from the record without looking at the process, so a daemon still
  // winding down does not make the worker look alive.
  if (recorded == NodeState::TERMINATED || recorded == NodeState::SHUTTING_DOWN ||
      recorded == NodeState::CAPACITY_NOT_AVAILABLE) {
    st.state = recorded;
    return st;
  }
  // The record follows what the daemon says once it is ready.
  const auto settle_record = [&](NodeState now) {
    // Skips needless writes and leaves states outside these four alone: a recorded STOPPING, for
    // instance, is not turned back into RUNNING by a daemon that still answers.
    if (now == recorded || (recorded != NodeState::PENDING && recorded != NodeState::STARTING &&
                            recorded != NodeState::RUNNING && recorded != NodeState::STOPPED))
      return;
    // Read again just before: a stop or terminate written meanwhile stays.
    if (NodeState_from_string(SimEnv::read_json(record_path(node_dir)).value("state").toString()) != recorded) return;
    try {
      write_state(node_dir, now);
    } catch (...) {
    }
  };
  // No daemon: stopped for the caller, but the record is left as it is (a launch whose daemon has not started yet
  // is no stop; a daemon that ends on its own records that itself).
  if (!is_daemon(st.pid, node_dir)) {
    st.state = NodeState::STOPPED;
    return st;
  }
  const QJsonObject d = SimEnv::read_json(daemon_path(node_dir));
  const QString ds = d.value("state").toString();
  st.ws_port = d.value("ws_port").toInt();
  st.page_port = d.value("page_port").toInt();
  if (ds == QLatin1String("starting")) {
    st.state = NodeState::STARTING;
  } else if (ds == QLatin1String("running") && st.ws_port > 0) {
    bool ready = false;
    // A daemon that calls itself running but does not answer counts as STARTING. One that answers
    // without being ready is RUNNING with ready false, and the record is not touched yet.
    if (health(st.ws_port, st.token(), &ready)) {
      st.state = NodeState::RUNNING;
      st.ready = ready;
      if (ready) settle_record(st.state);
    } else {
      st.state = NodeState::STARTING;
    }
  } else if (ds == QLatin1String("stopping")) {
    st.state = NodeState::STOPPING;
  } else {
    // Reached when daemon.json is absent, incomplete or in another state. The process exists, so
    // the worker is on its way up, unless a stop was recorded.
    st.state = recorded == NodeState::STOPPING ? NodeState::STOPPING : NodeState::PENDING;
  }
  return st;
}

QList<SimNodeStatus> SimNodeLauncher::list(const QString& nodes_root) {
  QList<SimNodeStatus> out;
  const QStringList dirs = QDir(nodes_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& d : dirs) {
    const QString dir = nodes_root + QLatin1Char('/') + d;
    if (!QFile::exists(record_path(dir))) continue;
    SimNodeStatus st = status(dir);
    if (st.state == NodeState::TERMINATED) {
      const QDateTime at = QDateTime::fromString(st.record.value("terminated_at").toString(), Qt::ISODateWithMs);
      // Terminated workers stay listed for an hour: at 3600 seconds the folder remains, at 3601 it
      // is removed. Without a readable time it is kept.
      if (at.isValid() && at.secsTo(QDateTime::currentDateTimeUtc()) > 3600) {
        QDir(dir).removeRecursively();
        continue;
      }
    }
    out.append(st);
  }
  return out;
}

// Tells whether the application that started the daemon still runs. If pid 4200 was recorded with
// start 500 and now has start 900, the number was reused and the owner is gone. Without a recorded
// start time, an existing pid is enough.
bool SimNodeLauncher::owner_alive(const QJsonObject& record) {
  const qint64 pid = static_cast<qint64>(record.value("owner_pid").toDouble());
  if (pid <= 0) return true;  // no owner recorded: started elsewhere, shown as it runs
  const qint64 start = start_ticks(pid);
  if (start == 0) return false;
  const qint64 recorded = static_cast<qint64>(record.value("owner_start").toDouble());
  return recorded <= 0 || recorded == start;
}

// Deals with daemons whose owner has ended and which no living application uses: keep adopts them,
// otherwise they are stopped. Returns the names of the workers it acted on, including those whose
// stop failed.
QStringList SimNodeLauncher::handle_left_running(const QString& nodes_root, bool keep) {
  QStringList handled;
  const QStringList dirs = QDir(nodes_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& d : dirs) {
    const QString dir = nodes_root + QLatin1Char('/') + d;
    const QJsonObject rec = SimEnv::read_json(record_path(dir));
    // Its owner ended, but a living application (this one too) uses it: that one stops the daemon at its own quit.
    if (rec.isEmpty() || owner_alive(rec) || AppUsers::in_use(users_path(dir))) continue;
    const qint64 pid = static_cast<qint64>(rec.value("pid").toDouble());
    const NodeState recorded = NodeState_from_string(rec.value("state").toString());
    if (recorded == NodeState::TERMINATED || recorded == NodeState::CAPACITY_NOT_AVAILABLE || !is_daemon(pid, dir))
      continue;
    const QString owner = rec.value("owner_pid").toVariant().toString();
    const QString name = rec.value("name").toString();
    auto& logger = log_manager_glbl().get_logger();
    if (keep) {
      // Becoming the recorded owner makes owner_alive true for other applications, so they leave
      // this worker alone. The state is written back unchanged.
      write_state(dir, recorded, this_owner());
      {
        std::lock_guard<std::mutex> g(started_mutex());
        if (!started_list().contains(pid)) started_list().append(pid);
      }
      logger.info(QStringLiteral("Cloud Worker %1 (%2) was left running by an application that ended (pid %3); "
                                 "kept running (keep_nodes_running)")
                      .arg(name, dir, owner));
    } else {
      const OPResult r = stop(dir);
      if (r.success)
        logger.info(QStringLiteral("Stopped Cloud Worker %1 (%2): left running by an application that ended (pid %3)")
                        .arg(name, dir, owner));
      else
        logger.warning(QStringLiteral("Could not stop Cloud Worker %1 (%2) left running by an application that "
                                      "ended (pid %3): %4")
                           .arg(name, dir, owner, r.msg));
    }
    handled << name;
  }
  return handled;
}

// Asks the whole process group to end and forces it after three seconds. Both limits run on one
// timer, so the second wait lasts until five seconds after the first signal. Returns without doing
// anything when the pid is not this node's daemon.
void SimNodeLauncher::kill_daemon(const QString& node_dir, qint64 pid) {
  if (!is_daemon(pid, node_dir)) return;
  ::kill(-static_cast<pid_t>(pid), SIGTERM);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && is_daemon(pid, node_dir)) QThread::msleep(10);
  // Checked again because the daemon may have ended meanwhile and its pid may have passed to
  // another process.
  if (is_daemon(pid, node_dir)) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  while (t.elapsed() < 5000 && is_daemon(pid, node_dir)) QThread::msleep(10);
  {
    std::lock_guard<std::mutex> g(started_mutex());
    started_list().removeAll(pid);
  }
}

OPResult SimNodeLauncher::start(const QString& node_dir, bool reboot) {
  SimNodeStatus st = status(node_dir);
  if (st.record.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(node_dir), {}, OPResultErrorCode::NOT_FOUND);
  if (st.state == NodeState::TERMINATED || st.state == NodeState::SHUTTING_DOWN ||
      st.state == NodeState::CAPACITY_NOT_AVAILABLE)
    return OPResult::fail(
        QStringLiteral("The Cloud Worker %1 is %2 and cannot be started").arg(st.name, value(st.state)), {},
        OPResultErrorCode::INVALID_INPUT);
  // STOPPED also covers a daemon that died without recording it, so such a worker can simply be
  // started again. In other states a plain start changes nothing, and a reboot ends the old daemon
  // first.
  if (st.state != NodeState::STOPPED) {
    if (!reboot) return OPResult::ok(QStringLiteral("%1 is already running").arg(st.name));
    write_state(node_dir, NodeState::STOPPING);
    kill_daemon(node_dir, st.pid);
  }
  write_state(node_dir, NodeState::PENDING, QJsonObject{{"ws_port", 0}});
  const OPResult r = spawn(node_dir);
  return r.success ? OPResult::ok(QStringLiteral("%1 %2").arg(reboot ? "Rebooting" : "Starting", st.name)) : r;
}

OPResult SimNodeLauncher::stop(const QString& node_dir) {
  SimNodeStatus st = status(node_dir);
  if (st.record.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(node_dir), {}, OPResultErrorCode::NOT_FOUND);
  if (st.state == NodeState::TERMINATED || st.state == NodeState::CAPACITY_NOT_AVAILABLE)
    return OPResult::fail(
        QStringLiteral("The Cloud Worker %1 is %2 and cannot be stopped").arg(st.name, value(st.state)), {},
        OPResultErrorCode::INVALID_INPUT);
  // Recorded before the signal, so that a concurrent status() call does not settle the record back
  // to RUNNING. For a worker already stopped the kill returns at once and the record ends as
  // STOPPED again.
  write_state(node_dir, NodeState::STOPPING);
  kill_daemon(node_dir, st.pid);
  write_state(node_dir, NodeState::STOPPED, QJsonObject{{"ws_port", 0}});
  return OPResult::ok(QStringLiteral("Stopped %1").arg(st.name));
}

OPResult SimNodeLauncher::terminate(const QString& node_dir) {
  SimNodeStatus st = status(node_dir);
  if (st.record.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(node_dir), {}, OPResultErrorCode::NOT_FOUND);
  if (st.state == NodeState::TERMINATED) return OPResult::ok(QStringLiteral("%1 is already terminated").arg(st.name));
  write_state(node_dir, NodeState::SHUTTING_DOWN);
  kill_daemon(node_dir, st.pid);
  // Removed after the daemon was told to end, as it works in this folder. The record and logs
  // stay, so list() can show the worker as terminated for a while.
  QDir(node_dir + QStringLiteral("/home")).removeRecursively();
  write_state(
      node_dir, NodeState::TERMINATED,
      QJsonObject{{"ws_port", 0}, {"terminated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
  return OPResult::ok(QStringLiteral("Terminated %1").arg(st.name));
}

// Polls status() until the worker is ready. PENDING, STARTING and RUNNING are states on the way
// there; another one ends the wait with false. The limit is tested between polls, so a slow health
// request can overrun it, and a limit of 0 returns false without looking.
bool SimNodeLauncher::wait_until_ready(const QString& node_dir, int limit_ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limit_ms) {
    const SimNodeStatus st = status(node_dir);
    if (st.ready) return true;
    if (st.state != NodeState::PENDING && st.state != NodeState::STARTING && st.state != NodeState::RUNNING)
      return false;
    if (QThread::currentThread()->isInterruptionRequested()) return false;
    QThread::msleep(SimEnv::fast() ? 20 : 200);
  }
  return false;
}

// Goes by the records found below root and asks neither who owns a daemon nor who uses it. The
// records keep their state; status() reports STOPPED once the process is gone.
void SimNodeLauncher::stop_all_under(const QString& root) {
  QDirIterator it(root, {QStringLiteral("node.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString dir = QFileInfo(path).absolutePath();
    const qint64 pid = static_cast<qint64>(SimEnv::read_json(path).value("pid").toDouble());
    kill_daemon(dir, pid);
  }
}

QList<qint64> SimNodeLauncher::started_pids() {
  std::lock_guard<std::mutex> g(started_mutex());
  // The copy is made under the lock, so callers can go through it while daemons are added or
  // removed.
  return started_list();
}

QString SimNodeLauncher::users_path(const QString& node_dir) { return node_dir + QStringLiteral("/app_users.json"); }

// Registers this application as a user of the node, once per node. The quit hook is set up first,
// so that a registered use is also given up at quit.
void SimNodeLauncher::note_user(const QString& node_dir) {
  if (node_dir.isEmpty() || AppUsers::is_user(users_path(node_dir))) return;
  {
    std::lock_guard<std::mutex> g(started_mutex());
    hook_quit();
  }
  AppUsers::add_self(users_path(node_dir), core_conf_glbl().sim__keep_nodes_running.get());
}

void SimNodeLauncher::leave_running() {
  QDirIterator it(SimEnv::root(), {QStringLiteral("node.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString dir = QFileInfo(it.next()).absolutePath();
    // Nodes this application never used are passed over.
    if (AppUsers::is_user(users_path(dir))) AppUsers::leave_running(users_path(dir));
  }
}

void SimNodeLauncher::stop_started() {
  // Only daemons this process started, took over or used, and of those only the ones no other living
  // application on the same home uses: that one stops them at its own quit.
  const QList<qint64> mine = started_pids();
  const qint64 self = getpid();
  const qint64 self_start = start_ticks(self);
  QDirIterator it(SimEnv::root(), {QStringLiteral("node.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString dir = QFileInfo(path).absolutePath();
    const QJsonObject rec = SimEnv::read_json(path);
    const qint64 pid = static_cast<qint64>(rec.value("pid").toDouble());
    // Both values must match, so a record left by an ended process with the same pid does not
    // count as this application's.
    const bool owned_here = static_cast<qint64>(rec.value("owner_pid").toDouble()) == self &&
                            static_cast<qint64>(rec.value("owner_start").toDouble()) == self_start;
    const bool used_here = AppUsers::is_user(users_path(dir));
    if (!mine.contains(pid) && !owned_here && !used_here) continue;
    // Called for daemons this process started too, since another application may have begun using
    // them. A true result leaves the daemon to that application.
    if (AppUsers::leave(users_path(dir))) {
      log_manager_glbl().get_logger().info(
          QStringLiteral("Left Cloud Worker %1 running: another application on this home uses it").arg(dir));
      continue;
    }
    kill_daemon(dir, pid);
  }
}

}  // namespace tavrixcore
