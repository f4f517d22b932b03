/*
 * Runs the service of one simulated Cloud Worker: a loopback server that answers health checks,
 * takes control requests at /node, and links clients at /w/ plus an id with worker processes.
 * start reads the record and defers begin_service, which listens, runs the start-up script and
 * leads on to the ready state. route checks the token and passes the socket to the WebSocket
 * server; accepted then ties it to on_control or on_worker_message. A running worker process
 * belongs to either workers_ or spare_. Apart from the replication thread, work runs on the event
 * loop, so a blocking handler holds up the rest.
 */
#include "node_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <thread>

#include "driver_registry.h"
#include "node_daemon_support.h"
#include "tavrixcore/api_manager/create_worker_request.h"
#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/kill_worker_request.h"
#include "tavrixcore/api_manager/node_stat_request.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/replicate_to_request.h"
#include "tavrixcore/api_manager/restart_service_request.h"
#include "tavrixcore/api_manager/start_service_request.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/view_logs_request.h"
#include "tavrixcore/api_manager/view_logs_response.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/node_state.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/sim/worker_token.h"
#include "tavrixcore/util/safe_write.h"
#include "worker_models.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// Builds one row of the handler table, keyed by the type name the request class declares, so that
// the key cannot drift from the name in the message.
template <class R>
std::pair<QString, NodeDaemon::ControlHandler> on(NodeDaemon::ControlHandler h) {
  return {R::layout().type_name, std::move(h)};
}

// Resident memory of a process. The kernel gives it in kB, so a line with 2048 kB yields 2097152
// bytes. A process that has ended has no status file and counts as 0.
qint64 rss_bytes(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

// Global, because a signal handler gets no object: on_term writes to end 1, and the notifier made
// in start watches end 0.
int term_pipe[2] = {-1, -1};

// A signal can interrupt code at any point, and write is among the few calls allowed then. So the
// handler only sends one byte, and stop_everything runs later from the event loop.
void on_term(int) {
  const char c = 1;
  (void)!::write(term_pipe[1], &c, 1);
}

qint64 folder_size(const QString& dir) {
  qint64 total = 0;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

}  // namespace

// node_dir_ is worked out from the member state_path_, so that member must be declared before it
// in the class.
NodeDaemon::NodeDaemon(QString home, QString state_path)
    : home_(std::move(home)), state_path_(std::move(state_path)), node_dir_(QFileInfo(state_path_).absolutePath()) {}

NodeDaemon::~NodeDaemon() {
  stop_notebook();
  if (script_) {
    // Cuts the signals first, or deleting the process could call the finished handler of a daemon
    // that is half torn down.
    script_->disconnect(this);
    if (script_->state() != QProcess::NotRunning) kill_tree(script_->processId());
    delete script_;
  }
  for (Worker* w : workers_) {
    if (w->proc && w->proc->state() != QProcess::NotRunning) kill_tree(w->proc->processId());
  }
  if (spare_ && spare_->proc && spare_->proc->state() != QProcess::NotRunning) kill_tree(spare_->proc->processId());
}

void NodeDaemon::log(const QString& line) {
  // Literal "\n" sequences become real line breaks.
  QString text = line;
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  log_.write(
      (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
  // Flushed at each entry so that view_logs, which opens the file on its own, sees the latest
  // lines.
  log_.flush();
}

void NodeDaemon::record_stopped() {
  QJsonObject rec = SimEnv::read_json(state_path_);
  const NodeState now = NodeState_from_string(rec.value("state").toString());
  // Only a node recorded as pending, starting or running becomes stopped; another state already in
  // the record, or a missing record, is left alone.
  if (rec.isEmpty() || (now != NodeState::PENDING && now != NodeState::STARTING && now != NodeState::RUNNING)) return;
  rec.insert("state", name(NodeState::STOPPED));
  rec.insert("ws_port", 0);
  SimEnv::write_json_private(state_path_, rec);
}

void NodeDaemon::set_runtime(const QString& state, bool ready) {
  runtime_state_ = state;
  ready_ = ready;
  // Keeps daemon.json in step with the two members. The port is written as 0 until the server
  // listens.
  SimEnv::write_json_private(node_dir_ + QStringLiteral("/daemon.json"),
                             QJsonObject{{"pid", QCoreApplication::applicationPid()},
                                         {"ws_port", server_.isListening() ? int(server_.serverPort()) : 0},
                                         {"state", state},
                                         {"ready", ready}});
}

bool NodeDaemon::worker_token_ok(const QByteArray& token) {
  // Nodes of the hosted service: the service adds the node's key to node.json after the launch.
  const QJsonObject rec = SimEnv::read_json(state_path_);
  const QByteArray key =
      QByteArray::fromHex(rec.value("extras").toObject().value("worker_token_key").toString().toLatin1());
  // Without a key no worker token can be accepted, and the node's own token is then the only one
  // route takes.
  if (key.isEmpty()) return false;
  const QString why = WorkerToken::check(key, token, rec.value("instance_id").toString());
  if (!why.isEmpty()) log(QStringLiteral("Refused a worker token (%1)").arg(why));
  return why.isEmpty();
}

// Returns before the server listens: begin_service runs later from the event loop, and a failure
// to listen ends the process with code 1. False means that the record has no token or that the
// home folder is missing.
bool NodeDaemon::start() {
  QDir().mkpath(node_dir_ + QStringLiteral("/logs"));
  log_.setFileName(node_dir_ + QStringLiteral("/logs/node.log"));
  log_.open(QIODevice::WriteOnly | QIODevice::Append);
  record_ = SimEnv::read_json(state_path_);
  token_ = record_.value("token").toString().toUtf8();
  page_token_ = SimEnv::new_token().toUtf8();
  if (token_.isEmpty() || !QFileInfo(home_).isDir()) {
    log(QStringLiteral("Missing node record or home folder"));
    return false;
  }
  driver_registry::ensure_install_scripts(home_);
  const QString template_id = record_.value("template_id").toString();
  for (const InstanceTemplate& t : InstanceTemplate::catalogue())
    if (t.instance_template_id == template_id) driver_registry::mark_template_extension(home_, t.extension);
  log(QStringLiteral("Cloud Worker service starting (pid %1)").arg(QCoreApplication::applicationPid()));
  // A stop (SIGTERM) ends every worker process with what it started, then the service.
  if (::pipe2(term_pipe, O_CLOEXEC) == 0) {
    ::signal(SIGTERM, on_term);
    // Turns the byte from on_term into an event, so that the stop runs as ordinary code. O_CLOEXEC
    // keeps programs started from here from inheriting the pipe.
    auto* n = new QSocketNotifier(term_pipe[0], QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this] { stop_everything(QStringLiteral("Stopping")); });
  }
  idle_.start();
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] { begin_service(); });
  return true;
}

void NodeDaemon::begin_service() {
  // Port 0 lets the system choose a free port; set_runtime then writes the number to daemon.json.
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    log(QStringLiteral("Could not listen: %1").arg(server_.errorString()));
    QCoreApplication::exit(1);
    return;
  }
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      connect(s, &QTcpSocket::readyRead, this, [this, s] { route(s); });
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  connect(&wss_, &QWebSocketServer::newConnection, this, [this] { accepted(); });
  set_runtime(QStringLiteral("starting"), false);
  log(QStringLiteral("Listening on 127.0.0.1:%1").arg(server_.serverPort()));
  // The process ahead imports its packages while the service gets ready.
  keep_spare();
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] {
    set_runtime(QStringLiteral("running"), false);
    const QString script = record_.value("startup_script").toString();
    if (!script.trimmed().isEmpty()) {
      const QString path = home_ + QStringLiteral("/.tavrix/startup.sh");
      (void)SafeWrite::try_write_file(path, script.toUtf8());
      // A child watched by the loop: /health and the control channel keep answering while it runs.
      script_ = new QProcess(this);
      script_->setWorkingDirectory(home_);
      script_->setProcessChannelMode(QProcess::MergedChannels);
      // finished and errorOccurred are both needed: a process that could not start emits no
      // finished, and without the second handler the node would never become ready.
      connect(script_, &QProcess::finished, this, [this](int code) {
        log(QStringLiteral("Startup script ended (exit code %1):\n%2")
                .arg(code)
                .arg(QString::fromUtf8(script_->readAll())));
        // Deleted later, because this runs inside a signal of the same object. A non-zero exit
        // code is logged, yet the node still becomes ready.
        script_->deleteLater();
        script_ = nullptr;
        become_ready();
      });
      connect(script_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        log(QStringLiteral("Startup script could not start: %1").arg(script_->errorString()));
        script_->deleteLater();
        script_ = nullptr;
        become_ready();
      });
      // script_ is the timer's context, so the call is dropped if the script ends and is deleted
      // within the 600000 ms. Killing it emits finished, which carries on to become_ready.
      QTimer::singleShot(600000, script_, [this] {
        log(QStringLiteral("Startup script still running after 10 minutes: ending it"));
        kill_tree(script_->processId());
      });
      script_->start(QStringLiteral("/bin/sh"), {path});
      return;
    }
    become_ready();
  });
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this] { check_idle(); });
  idle->start(SimEnv::fast() ? 100 : 5000);
}

void NodeDaemon::become_ready() {
  // From now on keep_spare may start a process; until here a start-up script in the record holds
  // it back.
  script_done_ = true;
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] { ready_once_imported(); });
}

// Ready once the process ahead has imported its packages (a minute at most): the first build waits for none.
void NodeDaemon::ready_once_imported() {
  auto* wait = new QTimer(this);
  QElapsedTimer since;
  since.start();
  // since is copied into the closure and keeps its start time after this function returns. With no
  // spare process there is nothing to wait for, and the node is ready at the first tick after 20
  // ms. Otherwise the wait ends when the marker file exists or 60 seconds have passed.
  connect(wait, &QTimer::timeout, this, [this, wait, since] {
    keep_spare();
    const bool importing =
        spare_ && !QFile::exists(node_dir_ + QStringLiteral("/logs/worker_%1.imported").arg(spare_->id));
    if (importing && since.elapsed() < 60000) return;
    wait->stop();
    wait->deleteLater();
    set_runtime(QStringLiteral("running"), true);
    log(QStringLiteral("Ready"));
  });
  wait->start(20);
}

void NodeDaemon::stop_everything(const QString& why) {
  log(why);
  // keys() gives a copy, which the loop needs because end_worker removes entries from workers_.
  for (int wid : workers_.keys()) end_worker(wid, QStringLiteral("ended by the stop"));
  end_spare(QStringLiteral("ended by the stop"));
  stop_notebook();
  record_stopped();
  QCoreApplication::exit(0);
}

void NodeDaemon::check_idle() {
  end_orphans();
  // The applications that use this node all ended without a quit (killed): nothing here serves anyone now. Seen
  // twice in a row, so that an application adding itself meanwhile is not missed.
  if (AppUsers::all_ended(SimNodeLauncher::users_path(node_dir_))) {
    // The first sighting only starts the clock. With a tick of 5 seconds the stop comes 10 seconds
    // later at the earliest, and a tick that finds otherwise resets the clock through invalidate.
    if (!users_gone_.isValid()) users_gone_.start();
    if (users_gone_.elapsed() >= (SimEnv::fast() ? 300 : 10000)) {
      set_runtime(QStringLiteral("stopped"), false);
      stop_everything(
          QStringLiteral("Every application that used this Cloud Worker has ended: stopping its worker "
                         "processes and builds"));
      return;
    }
  } else {
    users_gone_.invalidate();
  }
  keep_spare();
  const int minutes = record_.value("auto_shut_down_minutes").toInt();
  if (script_) idle_.restart();  // still starting up
  // Zero or fewer minutes turns the idle limit off. A worker process counts as use: the clock
  // starts over at each tick while workers_ has entries, so the limit is measured roughly from the
  // end of the last one.
  if (minutes <= 0 || !workers_.isEmpty()) {
    if (!workers_.isEmpty()) idle_.restart();
    return;
  }
  if (idle_.elapsed() > minutes * SimEnv::minute_ms()) {
    log(QStringLiteral("No request for %1 minutes: shutting down").arg(minutes));
    set_runtime(QStringLiteral("stopped"), false);
    record_stopped();
    QCoreApplication::exit(0);
  }
}

void NodeDaemon::route(QTcpSocket* sock) {
  // peek leaves the bytes in the socket, because the WebSocket server must read the same handshake
  // itself. Until the blank line that ends the header has arrived, the method returns and runs
  // again on the next readyRead.
  const QByteArray head = sock->peek(sock->bytesAvailable());
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > 16384) http_reply(sock, "431 Request Header Fields Too Large");
    return;
  }
  // The header is complete, so later bytes must not bring this socket back here.
  disconnect(sock, &QTcpSocket::readyRead, this, nullptr);
  const QList<QByteArray> lines = head.left(end).split('\n');
  const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
  const QByteArray path = request_line.value(1);
  QByteArray auth;
  for (const QByteArray& l : lines.mid(1)) {
    const qsizetype colon = l.indexOf(':');
    // Header names ignore case. From "Authorization: Bearer abc" this keeps "Bearer abc", and
    // mid(7) below leaves "abc".
    if (colon > 0 && l.left(colon).trimmed().toLower() == "authorization") auth = l.mid(colon + 1).trimmed();
  }
  const bool token_ok =
      auth.startsWith("Bearer ") && (SimEnv::same_token(auth.mid(7), token_) || worker_token_ok(auth.mid(7)));
  if (!token_ok) {
    log(QStringLiteral("Refused a request without a valid token"));
    http_reply(sock, "401 Unauthorized");
    return;
  }
  if (path == "/health") {
    sock->read(end + 4);
    const QString status = script_ ? QStringLiteral("starting") : QStringLiteral("ok");
    http_reply(sock, "200 OK",
               QJsonDocument(QJsonObject{{"status", status}, {"ready", ready_}}).toJson(QJsonDocument::Compact));
    return;
  }
  if (path.startsWith("/w/")) {
    bool ok = false;
    // /w/12 gives 12. Text after /w/ that is not a whole number is answered with 404, like an id
    // that is not in workers_.
    const int id = path.mid(3).toInt(&ok);
    if (!ok || !workers_.contains(id)) {
      http_reply(sock, "404 Not Found");
      return;
    }
    if (SimEnv::faults().value("worker_connect_fail").toArray().contains(record_.value("instance_id"))) {
      http_reply(sock, "503 Service Unavailable");
      return;
    }
  } else if (path != "/node") {
    http_reply(sock, "404 Not Found");
    return;
  }
  idle_.restart();
  // The WebSocket server takes the socket over, so the deleteLater connected in begin_service must
  // no longer apply to it.
  disconnect(sock, &QTcpSocket::disconnected, sock, nullptr);
  wss_.handleConnection(sock);
}

void NodeDaemon::accepted() {
  while (QWebSocket* ws = wss_.nextPendingConnection()) {
    const QString path = ws->requestUrl().path();
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    if (path == QLatin1String("/node")) {
      connect(ws, &QWebSocket::binaryMessageReceived, this, [this, ws](const QByteArray& m) { on_control(ws, m); });
      continue;
    }
    const int id = path.mid(3).toInt();
    Worker* w = workers_.value(id);
    // The process may have ended between the check in route and the end of the handshake.
    if (!w) {
      ws->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("404"));
      continue;
    }
    // A worker process has one client at a time: a newer connection replaces the older.
    if (w->sock) w->sock->close();
    w->sock = ws;
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& m) { on_worker_message(id, m); });
    connect(ws, &QWebSocket::disconnected, this, [this, id, ws] {
      // The comparison with ws matters after a replacement, when the late disconnect of the old
      // socket must not clear the new one.
      if (Worker* x = workers_.value(id); x && x->sock == ws) x->sock = nullptr;
    });
  }
}

void NodeDaemon::send(QWebSocket* sock, const WireEnvelope& env) {
  if (sock) sock->sendBinaryMessage(wire::encode(env));
}

void NodeDaemon::on_worker_message(int worker_id, const QByteArray& message) {
  idle_.restart();
  Worker* w = workers_.value(worker_id);
  if (!w) return;
  ++w->requests;
  const QJsonValue drop =
      SimEnv::faults().value("drop_worker_after_requests").toObject().value(record_.value("instance_id").toString());
  // With a limit of 3, the fourth request ends the process and is not passed on. A node without an
  // entry has no number here and skips this.
  if (drop.isDouble() && w->requests > drop.toInt()) {
    end_worker(worker_id, QStringLiteral("dropped by the test hook"));
    return;
  }
  // Framing marks where a message ends, as a pipe is only a stream of bytes. The answer comes back
  // through the deframer used in start_worker_process.
  w->proc->write(wire::frame_stream(message));
}

// Checks that the message can be read, then its protocol version, then its type. The first failure
// is answered at once and no handler runs.
void NodeDaemon::on_control(QWebSocket* sock, const QByteArray& message) {
  idle_.restart();
  WireEnvelope req;
  try {
    req = wire::decode(message);
  } catch (const std::exception& e) {
    log(QStringLiteral("Malformed control message: %1").arg(e.what()));
    send(sock, wire::malformed_response(wire::peek_id(message), QString::fromUtf8(e.what())));
    return;
  }
  if (req.v != wire::PROTOCOL_VERSION) {
    send(sock, wire::version_response(req.id, req.v));
    return;
  }
  const auto it = control_handlers().constFind(req.type);
  if (it == control_handlers().cend()) {
    log(QStringLiteral("Unknown request type %1").arg(req.type));
    send(sock, wire::unknown_type_response(req.id, req.type));
    return;
  }
  (*it)(*this, sock, req);
}

const QHash<QString, NodeDaemon::ControlHandler>& NodeDaemon::control_handlers() {
  using Sock = QWebSocket*;
  using Req = const WireEnvelope&;
  // Built once, on first use. Most rows send an answer made on the spot; killing and replicating
  // get the socket itself because their answer may come later. A new request type needs a row
  // here, or on_control answers that it is unknown.
  static const QHash<QString, ControlHandler> h{
      on<HeartBeatRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, answer(r.id, OPResult::ok())); }),
      on<CreateWorkerRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.create_worker(r.id, r.body)); }),
      on<KillWorkerRequest>([](NodeDaemon& d, Sock s, Req r) { d.on_kill_worker(s, r); }),
      on<ViewLogsRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.view_logs(r.id, r.body)); }),
      on<NodeStatRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.node_stat(r.id)); }),
      on<RestartServiceRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.restart_service(r.id, r.body)); }),
      on<UploadFileRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.upload_file(r)); }),
      on<StartServiceRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.start_service(r.id, r.body)); }),
      on<ReplicateToRequest>([](NodeDaemon& d, Sock s, Req r) { d.replicate_to(s, r.id, r.body); }),
  };
  return h;
}

void NodeDaemon::on_kill_worker(QWebSocket* sock, const WireEnvelope& req) {
  // Test hook: a worker process that takes its time to end, while the service goes on serving.
  const int slow = SimEnv::faults()
                       .value("slow_kill_ms")
                       .toObject()
                       .value(QString::number(req.body.value("worker_id").toInt()))
                       .toInt(0);
  if (slow > 0) {
    // The client may disconnect during the wait, which the QPointer shows as null; the process is
    // ended all the same.
    QTimer::singleShot(slow, this, [this, s = QPointer<QWebSocket>(sock), req] {
      const WireEnvelope answer = kill_worker(req.id, req.body);
      if (s) send(s, answer);
    });
  } else {
    send(sock, kill_worker(req.id, req.body));
  }
}

// Two for each core and never below two: 0.5 cores give 2, 1.5 give 3 and 4 give 8.
int NodeDaemon::max_workers() const { return std::max(2, static_cast<int>(2 * record_.value("cpu_cores").toDouble())); }

// Hands out the spare process when it is running, else starts one and waits for it. Readiness and
// capacity are checked first, so a request refused for either starts nothing.
WireEnvelope NodeDaemon::create_worker(qint64 id, const QJsonObject& body) {
  if (!ready_)
    return answer(id, OPResult::fail(QStringLiteral("The Cloud Worker is not ready yet"), {}, OPResultErrorCode::BUSY),
                  CreateWorkerResponse());
  if (workers_.size() >= max_workers())
    return answer(
        id,
        OPResult::fail(QStringLiteral("The Cloud Worker has no free worker process (%1 running)").arg(workers_.size()),
                       {}, OPResultErrorCode::CAPACITY_NOT_AVAILABLE),
        CreateWorkerResponse());
  Worker* w = nullptr;
  if (spare_ && spare_->proc->state() == QProcess::Running) {
    // spare_ is emptied here, so that the process has one holder and keep_spare can start the next
    // one.
    w = std::exchange(spare_, nullptr);
    log(QStringLiteral("Worker process %1, started ahead, handed out").arg(w->id));
  } else {
    if (spare_) end_spare(QStringLiteral("not running"));
    w = start_worker_process();
    if (!w)
      return answer(id, OPResult::fail(QStringLiteral("Could not start a worker process")), CreateWorkerResponse());
  }
  // An owner not living here as named (another machine's pid, say) makes the process nobody's own.
  const CreateWorkerRequest req = CreateWorkerRequest::from_json(body);
  // A pid can be reused, so the start time must match as well before the process is tied to that
  // owner; end_orphans makes the same comparison later.
  if (req.app_pid && req.app_start && *req.app_pid > 0 && AppUsers::start_ticks(*req.app_pid) == *req.app_start) {
    w->owner_pid = *req.app_pid;
    w->owner_start = *req.app_start;
    log(QStringLiteral("Worker process %1 belongs to the application with pid %2").arg(w->id).arg(w->owner_pid));
  }
  workers_.insert(w->id, w);
  QFile wlog(node_dir_ + QStringLiteral("/logs/worker_%1.log").arg(w->id));
  if (wlog.open(QIODevice::WriteOnly | QIODevice::Append))
    wlog.write((QDateTime::currentDateTime().toString(Qt::ISODate) +
                QStringLiteral(" Worker process %1 started by the node (pid %2)\n").arg(w->id).arg(w->pid))
                   .toUtf8());
  CreateWorkerResponse created;
  created.worker_id = w->id;
  created.worker_uuid = w->uuid;
  created.pid = w->pid;
  // The next request's process starts now, importing its packages before it is asked for.
  keep_spare();
  return answer(id, OPResult::ok(), std::move(created));
}

// Starts this same program in worker mode. The caller owns the result and places it in workers_ or
// spare_. Null means that the process did not start, and its id is not used again.
NodeDaemon::Worker* NodeDaemon::start_worker_process() {
  auto* w = new Worker;
  w->id = next_worker_id_++;
  w->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  w->proc = new QProcess(this);
  w->proc->setWorkingDirectory(home_);
  w->proc->setProcessChannelMode(QProcess::SeparateChannels);
  // Standard output carries framed messages, so error text goes to a file of its own.
  w->proc->setStandardErrorFile(node_dir_ + QStringLiteral("/logs/worker_%1.err").arg(w->id), QIODevice::Append);
  // Runs in the child before the program is loaded. The kernel then kills the worker process when
  // the daemon dies, even if the daemon had no chance to clean up.
  w->proc->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // The handlers hold the id and look the Worker up, so that one already ended and deleted is not
  // touched.
  const int wid = w->id;
  connect(w->proc, &QProcess::readyReadStandardOutput, this, [this, wid] {
    Worker* x = workers_.value(wid);
    if (!x) return;
    QList<QByteArray> msgs;
    try {
      msgs = x->deframer.feed(x->proc->readAllStandardOutput());
    } catch (const std::exception& e) {
      log(QStringLiteral("Worker %1 wrote a malformed answer: %2").arg(wid).arg(e.what()));
      return;
    }
    for (const QByteArray& m : msgs) {
      if (x->sock) x->sock->sendBinaryMessage(m);
    }
  });
  connect(w->proc, &QProcess::finished, this, [this, wid](int code, QProcess::ExitStatus) {
    if (workers_.contains(wid)) {
      // Reached when the process ends by itself; end_process disconnects this handler first, so a
      // deliberate end does not come here.
      end_worker(wid, QStringLiteral("ended with exit code %1").arg(code));
    } else if (spare_ && spare_->id == wid) {
      spare_ended_.start();
      end_spare(QStringLiteral("ended with exit code %1 before it was asked for").arg(code));
    }
  });
  w->proc->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("worker"), QStringLiteral("--id"), QString::number(w->id), QStringLiteral("--home"),
                  home_, QStringLiteral("--logs"), node_dir_ + QStringLiteral("/logs")});
  if (!w->proc->waitForStarted(10000)) {
    log(QStringLiteral("Worker process %1 could not start").arg(wid));
    end_process(w);
    return nullptr;
  }
  w->pid = w->proc->processId();
  log(QStringLiteral("Worker process %1 started (pid %2)").arg(wid).arg(w->pid));
  return w;
}

// Frees w, so the caller must already have taken it out of workers_ or spare_.
void NodeDaemon::end_process(Worker* w) {
  if (w->proc) {
    // Otherwise waitForFinished would set off the finished handler in the middle of this method.
    w->proc->disconnect(this);
    if (w->proc->state() != QProcess::NotRunning) {
      kill_tree(w->proc->processId());
      w->proc->kill();
      w->proc->waitForFinished(3000);
    }
    // Not deleted at once, because this can run inside the finished signal of that very process.
    w->proc->deleteLater();
  }
  delete w;
}

void NodeDaemon::keep_spare() {
  // Not before a start-up script has run: it may install what the process imports.
  const bool script_first = !script_done_ && !record_.value("startup_script").toString().trimmed().isEmpty();
  // Callers need no checks of their own: this returns when a spare exists, when the node is not
  // yet or no longer serving, and when workers_ is full, since a spare could not be handed out
  // then.
  if (spare_ || !SimEnv::worker_ahead() || !server_.isListening() || script_ || script_first ||
      runtime_state_ == QLatin1String("stopped") || workers_.size() >= max_workers())
    return;
  // One that ended by itself (its idle limit, a crash) is not replaced at once.
  if (spare_ended_.isValid() && spare_ended_.elapsed() < SimEnv::minute_ms()) return;
  spare_ = start_worker_process();
  if (spare_) log(QStringLiteral("Worker process %1 started ahead of the next request").arg(spare_->id));
}

void NodeDaemon::end_spare(const QString& why) {
  if (!spare_) return;
  log(QStringLiteral("Worker process %1 (started ahead) %2").arg(spare_->id).arg(why));
  end_process(std::exchange(spare_, nullptr));
}

void NodeDaemon::end_orphans() {
  for (Worker* w : workers_.values()) {
    // A different start time means that the owner has ended, even if its pid now belongs to
    // another process. Worker processes without an owner are passed over.
    if (w->owner_pid <= 0 || AppUsers::start_ticks(w->owner_pid) == w->owner_start) continue;
    end_worker(w->id, QStringLiteral("ended: the application that asked for it (pid %1) has ended").arg(w->owner_pid));
  }
}

void NodeDaemon::end_worker(int worker_id, const QString& why) {
  // Taken out of workers_ first, so a second call for the same id does nothing.
  Worker* w = workers_.take(worker_id);
  if (!w) return;
  log(QStringLiteral("Worker process %1 %2").arg(worker_id).arg(why));
  if (w->sock) w->sock->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("worker process ended"));
  // Copied because end_process deletes w, while the builds are marked only once the process is
  // gone and can no longer write to them.
  const qint64 pid = w->pid;
  end_process(w);
  // A build the process was running when it ended is aborted, as an abort would have left it.
  if (pid > 0 && tavrixworker::mark_builds_of_ended_process(home_, pid) > 0)
    log(QStringLiteral("Marked the model build of worker process %1 aborted").arg(worker_id));
}

WireEnvelope NodeDaemon::kill_worker(qint64 id, const QJsonObject& body) {
  const int wid = body.value("worker_id").toInt();
  const QString uuid = body.value("worker_uuid").toString();
  Worker* w = workers_.value(wid);
  // The uuid is optional; when given it must match, so that an outdated request does not end
  // another process with the same number.
  if (!w || (!uuid.isEmpty() && uuid != w->uuid))
    return answer(id, OPResult::fail(QStringLiteral("Unknown worker process %1").arg(wid),
                                     QStringLiteral("404 Not Found"), OPResultErrorCode::NOT_FOUND));
  end_worker(wid, QStringLiteral("killed"));
  return answer(id, OPResult::ok(QStringLiteral("Worker process %1 ended").arg(wid)));
}

WireEnvelope NodeDaemon::view_logs(qint64 id, const QJsonObject& body) {
  const int wid = body.value("worker_id").toInt();
  const QString path = wid == 0 ? node_dir_ + QStringLiteral("/logs/node.log")
                                : node_dir_ + QStringLiteral("/logs/worker_%1.log").arg(wid);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return answer(
        id, OPResult::fail(QStringLiteral("No log for worker process %1").arg(wid), {}, OPResultErrorCode::NOT_FOUND),
        ViewLogsResponse());
  const qint64 cap = 2 * 1024 * 1024;
  // Only the last 2 MiB are returned: a 5 MiB log is read from 3 MiB on, so the first line may be
  // cut.
  if (f.size() > cap) f.seek(f.size() - cap);
  ViewLogsResponse logs;
  logs.log_text = QString::fromUtf8(f.readAll());
  return answer(id, OPResult::ok(), std::move(logs));
}

WireEnvelope NodeDaemon::node_stat(qint64 id) {
  const qint64 total_mem = static_cast<qint64>(record_.value("memory_gb").toDouble() * 1024 * 1024 * 1024);
  NodeStatResponse stat;
  qint64 used = 0;
  for (Worker* w : workers_) {
    const qint64 pid = w->proc->processId();
    const qint64 mem = rss_bytes(pid);
    used += mem;
    stat.stat.workers.insert(w->id, {pid, mem});
  }
  // Walking the whole home folder takes time, so its size is kept for 30 seconds between calls,
  // and disk_free can lag behind by as much.
  static qint64 home_size = -1;
  static QElapsedTimer measured;
  if (home_size < 0 || !measured.isValid() || measured.elapsed() > 30000) {
    home_size = folder_size(home_);
    measured.restart();
  }
  // The first positive figure is used: the disk size, then the local SSD, then 20 GB.
  double disk_gb = record_.value("disk_size_gb").toDouble();
  if (disk_gb <= 0) disk_gb = record_.value("local_ssd_gb").toDouble();
  if (disk_gb <= 0) disk_gb = 20;
  const qint64 disk_total = static_cast<qint64>(disk_gb * 1024 * 1024 * 1024);
  stat.stat.free_mem_bytes = std::max<qint64>(0, total_mem - used);
  stat.stat.total_mem_bytes = total_mem;
  stat.stat.workers_count = int(workers_.size());
  stat.disk_total = disk_total;
  stat.disk_free = std::max<qint64>(0, disk_total - home_size);
  stat.max_workers = max_workers();
  return answer(id, OPResult::ok(), std::move(stat));
}

// The daemon itself keeps running. Its worker processes are ended and ready becomes false, so
// create_worker answers busy until ready_once_imported sets it again; the reply is sent before
// that.
WireEnvelope NodeDaemon::restart_service(qint64 id, const QJsonObject& body) {
  log(QStringLiteral("Restarting the service: %1").arg(body.value("reason").toString()));
  for (int wid : workers_.keys()) end_worker(wid, QStringLiteral("ended by the service restart"));
  end_spare(QStringLiteral("ended by the service restart"));
  set_runtime(QStringLiteral("running"), false);
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] { ready_once_imported(); });
  return answer(id, OPResult::ok(QStringLiteral("The Cloud Worker service restarts")));
}

WireEnvelope NodeDaemon::upload_file(const WireEnvelope& req) {
  const UploadFileRequest r = UploadFileRequest::from_json(req.body);
  QString err;
  const QString path = NodePaths::map(home_, r.node_path, &err);
  if (path.isEmpty()) return answer(req.id, OPResult::fail(err, r.node_path, OPResultErrorCode::INVALID_INPUT));
  const qint64 offset = r.offset;
  const qint64 size = r.size;
  const QString part = path + QStringLiteral(".tvx-part");
  // A chunk must lie within the file, and the last one must end exactly at its size. With a size
  // of 10 and offset 8, a last chunk of 2 bytes fits, 3 bytes run past the end, and 1 byte stops
  // short.
  if (offset < 0 || offset + req.payload.size() > size || (r.last && offset + req.payload.size() != size))
    return answer(req.id, OPResult::fail(QStringLiteral("The chunk does not fit the size of %1").arg(r.node_path), {},
                                         OPResultErrorCode::INVALID_INPUT));
  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    // The earlier file stays as it is until the last chunk is in the part file and that is renamed onto it.
    SafeWrite::write_part(part, path, offset, req.payload);
    if (r.last) SafeWrite::commit(part, path);
  } catch (const Error& e) {
    // The client works with node paths, so the real path is replaced in the message.
    return answer(req.id, OPResult::fail(QString(e.message()).replace(path, r.node_path)));
  }
  if (r.last) {
    const double mtime = r.mtime;
    if (mtime > 0) {
      QFile done(path);
      if (done.open(QIODevice::ReadWrite))
        done.setFileTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(mtime * 1000)),
                         QFileDevice::FileModificationTime);
    }
  }
  return answer(req.id, OPResult::ok());
}

void NodeDaemon::replicate_to(QWebSocket* sock, qint64 id, const QJsonObject& body) {
  const QUrl url(body.value("target_url").toString());
  const QString token = body.value("target_token").toString();
  if (url.host() != QLatin1String("127.0.0.1") || url.path() != QLatin1String("/node")) {
    send(sock, answer(id, OPResult::fail(QStringLiteral("The target Cloud Worker must be on this machine"), {},
                                         OPResultErrorCode::INVALID_INPUT)));
    return;
  }
  log(QStringLiteral("Replicating the home folder to %1").arg(url.toString()));
  const QString home = home_;
  // The client may disconnect before the copy ends. The thread only carries this pointer; it is
  // tested and used back on the event loop.
  QPointer<QWebSocket> reply_to(sock);
  // Copying a home folder can take long, so it has its own thread and the node goes on answering
  // meanwhile.
  std::thread([this, reply_to, id, url, token, home] {
    WireConnection conn(url, token);
    OPResult result = conn.open();
    int files = 0;
    if (result.success) {
      QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
      while (it.hasNext() && result.success) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const qint64 size = f.size();
        const double mtime = QFileInfo(path).lastModified().toMSecsSinceEpoch() / 1000.0;
        const QString node_path = NodePaths::to_node_path(home, path);
        qint64 offset = 0;
        do {
          const QByteArray chunk = f.read(wire::CHUNK_BYTES);
          // For a file of two and a half chunks, last is true on the third request. An empty file
          // still gets one request, without bytes and with last set, so that it exists on the
          // target too; this is why the loop tests at its end.
          const bool last = offset + chunk.size() >= size;
          const UploadFileRequest part(node_path, offset, size, mtime, last);
          auto [ans, r] = conn.request(part.type_name(), part.to_json(), chunk, QStringLiteral("bytes"));
          if (!r.success) result = r;
          offset += chunk.size();
          if (last) break;
        } while (result.success);
        ++files;
      }
    }
    conn.close();
    if (result.success) result = OPResult::ok(QStringLiteral("Replicated %1 files").arg(files));
    // Brings the result back to the daemon's own thread, where the log and the socket are used.
    QMetaObject::invokeMethod(this, [this, reply_to, id, result] {
      log(result.msg);
      if (reply_to) send(reply_to, answer(id, result));
    });
  }).detach();
}

}  // namespace tavrixsim
