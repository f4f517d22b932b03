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
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/worker_token.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The answer to a request: the record under its type name, carrying the result.
WireEnvelope answer(qint64 id, const OPResult& r, Response&& record = Response()) {
  record.op_result = r;
  WireEnvelope env;
  env.id = id;
  env.type = record.type_name();
  env.body = record.to_json();
  return env;
}

template <class R>
std::pair<QString, NodeDaemon::ControlHandler> on(NodeDaemon::ControlHandler h) {
  return {R::layout().type_name, std::move(h)};
}

void http_reply(QTcpSocket* sock, const QByteArray& status, const QByteArray& body = {}) {
  sock->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  sock->disconnectFromHost();
}

QString cell(const QString& text) { return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped()); }

QString score_text(const QJsonValue& score) {
  return score.isDouble() ? QString::number(score.toDouble(), 'g', 6) : QStringLiteral("-");
}

// The worker's experiment page: its registered models with their versions, and each experiment with its runs,
// from the worker's registry file.
QString models_and_runs_html(const QJsonObject& reg) {
  const QJsonObject models = reg.value("models").toObject();
  const QJsonObject runs = reg.value("runs").toObject();
  const QJsonObject experiments = reg.value("experiments").toObject();
  QString html = QStringLiteral("<h2>Registered models</h2>");
  if (models.isEmpty()) {
    html += QStringLiteral("<p>No model is registered on this Cloud Worker yet.</p>");
  } else {
    html += QStringLiteral(
        "<table border=\"1\" cellpadding=\"4\"><tr><th>Model</th><th>Version</th><th>Stage</th><th>Registered</th>"
        "<th>Run</th><th>Score</th></tr>");
    for (auto it = models.begin(); it != models.end(); ++it) {
      for (const QJsonValue& v : it.value().toObject().value("versions").toArray()) {
        const QJsonObject o = v.toObject();
        const QString run_id = o.value("run_id").toString();
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(o.value("timestamp").toDouble()));
        html += QStringLiteral("<tr>") + cell(it.key()) + cell(QString::number(o.value("version").toInt())) +
                cell(o.value("stage").toString()) + cell(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) +
                cell(run_id.isEmpty() ? QStringLiteral("-") : run_id) +
                cell(score_text(runs.value(run_id).toObject().value("score"))) + QStringLiteral("</tr>");
      }
    }
    html += QStringLiteral("</table>");
  }
  html += QStringLiteral("<h2>Experiments</h2>");
  if (experiments.isEmpty()) {
    html += QStringLiteral("<p>No run is recorded on this Cloud Worker yet.</p>");
    return html;
  }
  for (auto e = experiments.begin(); e != experiments.end(); ++e) {
    const QString id = e.value().toObject().value("id").toString();
    html += QStringLiteral("<h3>%1 (experiment %2)</h3>").arg(e.key().toHtmlEscaped(), id.toHtmlEscaped());
    html += QStringLiteral(
        "<table border=\"1\" cellpadding=\"4\"><tr><th>Run</th><th>Model</th><th>Version</th><th>Algorithm</th>"
        "<th>Score</th></tr>");
    for (auto r = runs.begin(); r != runs.end(); ++r) {
      const QJsonObject run = r.value().toObject();
      if (run.value("experiment_id").toString() != id) continue;
      html += QStringLiteral("<tr>") + cell(r.key()) + cell(run.value("model_name").toString()) +
              cell(QFileInfo(run.value("model_dir").toString()).fileName()) +
              cell(run.value("final_model").toString()) + cell(score_text(run.value("score"))) +
              QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
  }
  return html;
}

qint64 rss_bytes(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

// Every descendant of pid (from /proc), deepest last.
QList<qint64> descendants(qint64 pid) {
  QMap<qint64, qint64> parent;
  for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = e.toLongLong(&ok);
    if (!ok) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    parent.insert(p, rest.value(1).toLongLong());
  }
  QList<qint64> out;
  QList<qint64> todo{pid};
  while (!todo.isEmpty()) {
    const qint64 p = todo.takeFirst();
    for (auto it = parent.begin(); it != parent.end(); ++it) {
      if (it.value() == p && !out.contains(it.key())) {
        out.append(it.key());
        todo.append(it.key());
      }
    }
  }
  return out;
}

// Ends a worker process and whatever it started (Python runs and scripts live in process groups of their own).
void kill_tree(qint64 pid) {
  if (pid <= 0) return;
  const QList<qint64> below = descendants(pid);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  for (qint64 d : below) ::kill(static_cast<pid_t>(d), SIGKILL);
}

int term_pipe[2] = {-1, -1};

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

NodeDaemon::NodeDaemon(QString home, QString state_path)
    : home_(std::move(home)), state_path_(std::move(state_path)), node_dir_(QFileInfo(state_path_).absolutePath()) {}

NodeDaemon::~NodeDaemon() {
  stop_notebook();
  if (script_) {
    script_->disconnect(this);
    if (script_->state() != QProcess::NotRunning) kill_tree(script_->processId());
    delete script_;
  }
  for (Worker* w : workers_) {
    if (w->proc && w->proc->state() != QProcess::NotRunning) kill_tree(w->proc->processId());
  }
}

void NodeDaemon::log(const QString& line) {
  // Literal "\n" sequences become real line breaks.
  QString text = line;
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  log_.write(
      (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
  log_.flush();
}

void NodeDaemon::set_runtime(const QString& state, bool ready) {
  runtime_state_ = state;
  ready_ = ready;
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
  if (key.isEmpty()) return false;
  const QString why = WorkerToken::check(key, token, rec.value("instance_id").toString());
  if (!why.isEmpty()) log(QStringLiteral("Refused a worker token (%1)").arg(why));
  return why.isEmpty();
}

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
    auto* n = new QSocketNotifier(term_pipe[0], QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this] {
      log(QStringLiteral("Stopping"));
      for (int wid : workers_.keys()) end_worker(wid, QStringLiteral("ended by the stop"));
      stop_notebook();
      QCoreApplication::exit(0);
    });
  }
  idle_.start();
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] { begin_service(); });
  return true;
}

void NodeDaemon::begin_service() {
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
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] {
    set_runtime(QStringLiteral("running"), false);
    const QString script = record_.value("startup_script").toString();
    if (!script.trimmed().isEmpty()) {
      const QString path = home_ + QStringLiteral("/.tavrix/startup.sh");
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) {
        f.write(script.toUtf8());
        f.close();
      }
      // A child watched by the loop: /health and the control channel keep answering while it runs.
      script_ = new QProcess(this);
      script_->setWorkingDirectory(home_);
      script_->setProcessChannelMode(QProcess::MergedChannels);
      connect(script_, &QProcess::finished, this, [this](int code) {
        log(QStringLiteral("Startup script ended (exit code %1):\n%2")
                .arg(code)
                .arg(QString::fromUtf8(script_->readAll())));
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
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] {
    set_runtime(QStringLiteral("running"), true);
    log(QStringLiteral("Ready"));
  });
}

void NodeDaemon::check_idle() {
  const int minutes = record_.value("auto_shut_down_minutes").toInt();
  if (script_) idle_.restart();  // still starting up
  if (minutes <= 0 || !workers_.isEmpty()) {
    if (!workers_.isEmpty()) idle_.restart();
    return;
  }
  if (idle_.elapsed() > minutes * SimEnv::minute_ms()) {
    log(QStringLiteral("No request for %1 minutes: shutting down").arg(minutes));
    set_runtime(QStringLiteral("stopped"), false);
    QCoreApplication::exit(0);
  }
}

void NodeDaemon::route(QTcpSocket* sock) {
  const QByteArray head = sock->peek(sock->bytesAvailable());
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > 16384) http_reply(sock, "431 Request Header Fields Too Large");
    return;
  }
  disconnect(sock, &QTcpSocket::readyRead, this, nullptr);
  const QList<QByteArray> lines = head.left(end).split('\n');
  const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
  const QByteArray path = request_line.value(1);
  QByteArray auth;
  for (const QByteArray& l : lines.mid(1)) {
    const qsizetype colon = l.indexOf(':');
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
    if (!w) {
      ws->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("404"));
      continue;
    }
    if (w->sock) w->sock->close();
    w->sock = ws;
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& m) { on_worker_message(id, m); });
    connect(ws, &QWebSocket::disconnected, this, [this, id, ws] {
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
  if (drop.isDouble() && w->requests > drop.toInt()) {
    end_worker(worker_id, QStringLiteral("dropped by the test hook"));
    return;
  }
  w->proc->write(wire::frame_stream(message));
}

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
  static const QHash<QString, ControlHandler> h{
      on<HeartBeatRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, answer(r.id, OPResult::ok())); }),
      on<CreateWorkerRequest>([](NodeDaemon& d, Sock s, Req r) { d.send(s, d.create_worker(r.id)); }),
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
    QTimer::singleShot(slow, this, [this, s = QPointer<QWebSocket>(sock), req] {
      const WireEnvelope answer = kill_worker(req.id, req.body);
      if (s) send(s, answer);
    });
  } else {
    send(sock, kill_worker(req.id, req.body));
  }
}

int NodeDaemon::max_workers() const { return std::max(2, static_cast<int>(2 * record_.value("cpu_cores").toDouble())); }

WireEnvelope NodeDaemon::create_worker(qint64 id) {
  if (!ready_)
    return answer(id, OPResult::fail(QStringLiteral("The Cloud Worker is not ready yet"), {}, OPResultErrorCode::BUSY),
                  CreateWorkerResponse());
  if (workers_.size() >= max_workers())
    return answer(
        id,
        OPResult::fail(QStringLiteral("The Cloud Worker has no free worker process (%1 running)").arg(workers_.size()),
                       {}, OPResultErrorCode::CAPACITY_NOT_AVAILABLE),
        CreateWorkerResponse());
  auto* w = new Worker;
  w->id = next_worker_id_++;
  w->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  w->proc = new QProcess(this);
  w->proc->setWorkingDirectory(home_);
  w->proc->setProcessChannelMode(QProcess::SeparateChannels);
  w->proc->setStandardErrorFile(node_dir_ + QStringLiteral("/logs/worker_%1.err").arg(w->id), QIODevice::Append);
  w->proc->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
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
    if (workers_.contains(wid)) end_worker(wid, QStringLiteral("ended with exit code %1").arg(code));
  });
  workers_.insert(w->id, w);
  w->proc->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("worker"), QStringLiteral("--id"), QString::number(w->id), QStringLiteral("--home"),
                  home_, QStringLiteral("--logs"), node_dir_ + QStringLiteral("/logs")});
  if (!w->proc->waitForStarted(10000)) {
    end_worker(wid, QStringLiteral("could not start"));
    return answer(id, OPResult::fail(QStringLiteral("Could not start a worker process")), CreateWorkerResponse());
  }
  log(QStringLiteral("Worker process %1 started (pid %2)").arg(wid).arg(w->proc->processId()));
  QFile wlog(node_dir_ + QStringLiteral("/logs/worker_%1.log").arg(wid));
  if (wlog.open(QIODevice::WriteOnly | QIODevice::Append))
    wlog.write((QDateTime::currentDateTime().toString(Qt::ISODate) +
                QStringLiteral(" Worker process %1 started by the node (pid %2)\n").arg(wid).arg(w->proc->processId()))
                   .toUtf8());
  CreateWorkerResponse created;
  created.worker_id = wid;
  created.worker_uuid = w->uuid;
  created.pid = w->proc->processId();
  return answer(id, OPResult::ok(), std::move(created));
}

void NodeDaemon::end_worker(int worker_id, const QString& why) {
  Worker* w = workers_.take(worker_id);
  if (!w) return;
  log(QStringLiteral("Worker process %1 %2").arg(worker_id).arg(why));
  if (w->sock) w->sock->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("worker process ended"));
  if (w->proc) {
    w->proc->disconnect(this);
    if (w->proc->state() != QProcess::NotRunning) {
      kill_tree(w->proc->processId());
      w->proc->kill();
      w->proc->waitForFinished(3000);
    }
    w->proc->deleteLater();
  }
  delete w;
}

WireEnvelope NodeDaemon::kill_worker(qint64 id, const QJsonObject& body) {
  const int wid = body.value("worker_id").toInt();
  const QString uuid = body.value("worker_uuid").toString();
  Worker* w = workers_.value(wid);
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
  static qint64 home_size = -1;
  static QElapsedTimer measured;
  if (home_size < 0 || !measured.isValid() || measured.elapsed() > 30000) {
    home_size = folder_size(home_);
    measured.restart();
  }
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

WireEnvelope NodeDaemon::restart_service(qint64 id, const QJsonObject& body) {
  log(QStringLiteral("Restarting the service: %1").arg(body.value("reason").toString()));
  for (int wid : workers_.keys()) end_worker(wid, QStringLiteral("ended by the service restart"));
  set_runtime(QStringLiteral("running"), false);
  QTimer::singleShot(SimEnv::delay_ms(), this, [this] {
    set_runtime(QStringLiteral("running"), true);
    log(QStringLiteral("Ready"));
  });
  return answer(id, OPResult::ok(QStringLiteral("The Cloud Worker service restarts")));
}

WireEnvelope NodeDaemon::upload_file(const WireEnvelope& req) {
  QString err;
  const QString path = NodePaths::map(home_, req.body.value("node_path").toString(), &err);
  if (path.isEmpty())
    return answer(req.id,
                  OPResult::fail(err, req.body.value("node_path").toString(), OPResultErrorCode::INVALID_INPUT));
  const qint64 offset = static_cast<qint64>(req.body.value("offset").toDouble());
  const qint64 size = static_cast<qint64>(req.body.value("size").toDouble());
  const QString part = path + QStringLiteral(".tvx-part");
  if (offset < 0 || offset + req.payload.size() > size ||
      (req.body.value("last").toBool() && offset + req.payload.size() != size))
    return answer(
        req.id, OPResult::fail(
                    QStringLiteral("The chunk does not fit the size of %1").arg(req.body.value("node_path").toString()),
                    {}, OPResultErrorCode::INVALID_INPUT));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(part);
  if (!f.open(offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite) || f.size() != offset ||
      !f.seek(offset) || f.write(req.payload) != req.payload.size())
    return answer(req.id,
                  OPResult::fail(QStringLiteral("Could not write %1").arg(req.body.value("node_path").toString())));
  f.close();
  if (req.body.value("last").toBool()) {
    QFile::remove(path);
    if (!QFile::rename(part, path))
      return answer(req.id,
                    OPResult::fail(QStringLiteral("Could not write %1").arg(req.body.value("node_path").toString())));
    const double mtime = req.body.value("mtime").toDouble(0);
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
  QPointer<QWebSocket> reply_to(sock);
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
          const bool last = offset + chunk.size() >= size;
          auto [ans, r] = conn.request(
              QStringLiteral("UploadFileRequest"),
              QJsonObject{
                  {"node_path", node_path}, {"offset", offset}, {"size", size}, {"mtime", mtime}, {"last", last}},
              chunk, QStringLiteral("bytes"));
          if (!r.success) result = r;
          offset += chunk.size();
          if (last) break;
        } while (result.success);
        ++files;
      }
    }
    conn.close();
    if (result.success) result = OPResult::ok(QStringLiteral("Replicated %1 files").arg(files));
    QMetaObject::invokeMethod(this, [this, reply_to, id, result] {
      log(result.msg);
      if (reply_to) send(reply_to, answer(id, result));
    });
  }).detach();
}

WireEnvelope NodeDaemon::start_service(qint64 id, const QJsonObject& body) {
  const QString svc = body.value("svc_name").toString();
  static const QMap<QString, quint16> fixed{{QStringLiteral("jupyter_lab"), 8888}, {QStringLiteral("mlflow"), 5000}};
  if (!fixed.contains(svc))
    return answer(id,
                  OPResult::fail(QStringLiteral("The service %1 does not run on this Cloud Worker").arg(svc), {},
                                 OPResultErrorCode::NOT_SUPPORTED),
                  StartServiceResponse());
  QTcpServer* server = page_servers_.value(svc);
  if (!server) {
    server = new QTcpServer(this);
    // Local containers publish their pages on the services' fixed ports; other workers use free ones.
    const bool local_container = record_.value("region").toString() == QLatin1String("local-container");
    if (!(local_container && server->listen(QHostAddress::LocalHost, fixed.value(svc))) &&
        !server->listen(QHostAddress::LocalHost, 0)) {
      delete server;
      return answer(id, OPResult::fail(QStringLiteral("Could not start the service %1").arg(svc)),
                    StartServiceResponse());
    }
    connect(server, &QTcpServer::newConnection, this, [this, server, svc] {
      while (QTcpSocket* s = server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s, svc] { serve_page(svc, s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    page_servers_.insert(svc, server);
    log(QStringLiteral("Service %1 listens on 127.0.0.1:%2").arg(svc).arg(server->serverPort()));
  }
  StartServiceResponse started;
  started.port = int(server->serverPort());
  started.token = QString::fromUtf8(page_token_);
  return answer(id, OPResult::ok(), std::move(started));
}

void NodeDaemon::serve_page(const QString& svc_name, QTcpSocket* sock) {
  const QByteArray head = sock->peek(sock->bytesAvailable());
  if (!head.contains("\r\n\r\n")) {
    if (head.size() > 16384) http_reply(sock, "431 Request Header Fields Too Large");
    return;
  }
  disconnect(sock, &QTcpSocket::readyRead, this, nullptr);
  const QUrl url(QStringLiteral("http://127.0.0.1") +
                 QString::fromUtf8(head.left(head.indexOf("\r\n")).split(' ').value(1)));
  const QUrlQuery query(url);
  QByteArray bearer;
  for (const QByteArray& l : head.left(head.indexOf("\r\n\r\n")).split('\n')) {
    const qsizetype colon = l.indexOf(':');
    if (colon > 0 && l.left(colon).trimmed().toLower() == "authorization") {
      const QByteArray v = l.mid(colon + 1).trimmed();
      if (v.startsWith("Bearer ")) bearer = v.mid(7).trimmed();
    }
  }
  const bool bearer_ok = !bearer.isEmpty() && worker_token_ok(bearer);
  const bool authed =
      SimEnv::same_token(query.queryItemValue(QStringLiteral("token")).toUtf8(), page_token_) || bearer_ok;
  const QString notebook = svc_name == QLatin1String("jupyter_lab") ? notebook_exe() : QString();
  if (!notebook.isEmpty()) {
    QString path = url.path();
    QString entry;
    for (const QString& prefix : {QStringLiteral("/lab/tree"), QStringLiteral("/doc/tree")})
      if (path.startsWith(prefix)) entry = prefix;
    // The service's own addresses, a bearer and the server's start take this service's token; the notebook
    // server checks its token (or its login cookie) on every other request itself.
    if ((!entry.isEmpty() || !bearer.isEmpty() || !notebook_) && !authed) {
      http_reply(sock, "401 Unauthorized");
      return;
    }
    QByteArray data = sock->readAll();
    const qsizetype head_end = data.indexOf("\r\n\r\n");
    QList<QByteArray> lines = data.left(head_end).split('\n');
    QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    if (request_line.size() < 3) {
      http_reply(sock, "400 Bad Request");
      return;
    }
    if (!entry.isEmpty()) {
      // The application's addresses name files under the home; the notebook's routes differ by kind.
      path = path.mid(entry.size());
      const QString real = NodePaths::map(home_, QStringLiteral("/home/ubuntu") + path, nullptr);
      if (real.isEmpty()) {
        http_reply(sock, "403 Forbidden");
        return;
      }
      const QFileInfo fi(real);
      const QString route = !fi.isFile()                             ? QStringLiteral("/tree")
                            : path.endsWith(QLatin1String(".ipynb")) ? QStringLiteral("/notebooks")
                                                                     : QStringLiteral("/view");
      request_line[1] = (route + path).toUtf8().toPercentEncoding("/") +
                        (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
    }
    QByteArray head = request_line.join(' ') + "\r\n";
    const bool upgrade = std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) {
      return l.left(l.indexOf(':')).trimmed().toLower() == "upgrade";
    });
    for (const QByteArray& l : lines.mid(1)) {
      const QByteArray name = l.left(l.indexOf(':')).trimmed().toLower();
      // A worker token stands for this service's token; one request per connection then, each checked here.
      if (bearer_ok && (name == "authorization" || (name == "connection" && !upgrade))) continue;
      head += l.trimmed() + "\r\n";
    }
    if (bearer_ok) head += "Authorization: token " + page_token_ + (upgrade ? "\r\n" : "\r\nConnection: close\r\n");
    data = head + data.mid(head_end + 2);
    if (!notebook_) {
      QString why;
      if (!start_notebook(notebook, &why)) {
        http_reply(sock, "502 Bad Gateway", QJsonDocument(QJsonObject{{"error", why}}).toJson(QJsonDocument::Compact));
        return;
      }
    }
    proxy_to_notebook(sock, data, 0);
    return;
  }
  if (!authed) {
    http_reply(sock, "401 Unauthorized");
    return;
  }
  auto page = [&](const QString& title, const QString& html_body) {
    const QByteArray html =
        (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                        "<body><h1>%1</h1>%2</body></html>")
             .arg(title.toHtmlEscaped(), html_body))
            .toUtf8();
    sock->write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Security-Policy: default-src "
        "'none'\r\nContent-Length: " +
        QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html);
    sock->disconnectFromHost();
  };
  const QString token = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(page_token_)));
  if (svc_name == QLatin1String("mlflow")) {
    page(QStringLiteral("Models and runs on this Cloud Worker"),
         models_and_runs_html(SimEnv::read_json(home_ + QStringLiteral("/.tavrix/mlruns/registry.json"))));
    return;
  }
  const QString not_installed = QStringLiteral(
      "<p>The notebook server is not installed on this Cloud Worker: this page only shows the files. "
      "To open and run notebooks here, install it with <code>sudo apt-get install "
      "jupyter-notebook</code>.</p>");
  QString path = url.path();
  for (const QString& prefix : {QStringLiteral("/lab/tree"), QStringLiteral("/doc/tree")})
    if (path.startsWith(prefix)) path = path.mid(prefix.size());
  QString err;
  const QString real = NodePaths::map(
      home_, path.isEmpty() ? QStringLiteral("/home/ubuntu") : QStringLiteral("/home/ubuntu") + path, &err);
  if (real.isEmpty()) {
    http_reply(sock, "403 Forbidden");
    return;
  }
  const QFileInfo fi(real);
  if (fi.isDir()) {
    QString list = QStringLiteral("<ul>");
    for (const QFileInfo& e :
         QDir(real).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name)) {
      const QString node_path =
          NodePaths::to_node_path(home_, e.absoluteFilePath()).mid(CoreDef::NODE_HOME_PATH.size());
      list += QStringLiteral("<li><a href=\"/lab/tree%1?token=%2\">%3</a></li>")
                  .arg(QString::fromUtf8(QUrl::toPercentEncoding(node_path, "/")), token, e.fileName().toHtmlEscaped());
    }
    page(NodePaths::to_node_path(home_, real), not_installed + list + QStringLiteral("</ul>"));
    return;
  }
  if (!fi.isFile()) {
    http_reply(sock, "404 Not Found");
    return;
  }
  QFile f(real);
  if (!f.open(QIODevice::ReadOnly)) {
    http_reply(sock, "403 Forbidden");
    return;
  }
  const QByteArray bytes = f.read(1024 * 1024);
  page(NodePaths::to_node_path(home_, real),
       not_installed + QStringLiteral("<pre>%1</pre>").arg(QString::fromUtf8(bytes).toHtmlEscaped()));
}

QString NodeDaemon::notebook_exe() {
  // TAVRIX_SIM_NOTEBOOK names another executable; one that does not exist stands for "not installed".
  const QString given = qEnvironmentVariable("TAVRIX_SIM_NOTEBOOK");
  if (!given.isEmpty()) return QFileInfo(given).isExecutable() ? given : QString();
  return QStandardPaths::findExecutable(QStringLiteral("jupyter-notebook"));
}

bool NodeDaemon::start_notebook(const QString& exe, QString* why) {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) {
    *why = QStringLiteral("No free port for the notebook server: ") + probe.errorString();
    return false;
  }
  notebook_port_ = probe.serverPort();
  probe.close();
  const QString dir = home_ + QStringLiteral("/.tavrix/jupyter");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [var, sub] : {std::pair{"JUPYTER_CONFIG_DIR", "config"}, std::pair{"JUPYTER_DATA_DIR", "data"},
                                 std::pair{"JUPYTER_RUNTIME_DIR", "runtime"}, std::pair{"IPYTHONDIR", "ipython"}}) {
    QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(sub));
    env.insert(QLatin1String(var), dir + QLatin1Char('/') + QLatin1String(sub));
  }
  // The token goes through the environment, out of the process list.
  env.insert(QStringLiteral("JUPYTER_TOKEN"), QString::fromUtf8(page_token_));
  QStringList args{QStringLiteral("--no-browser"), QStringLiteral("--ip=127.0.0.1"),
                   QStringLiteral("--port=%1").arg(notebook_port_), QStringLiteral("--port-retries=0"),
                   QStringLiteral("--notebook-dir=") + home_};
  if (::geteuid() == 0) args << QStringLiteral("--allow-root");
  auto* proc = new QProcess(this);
  proc->setProcessEnvironment(env);
  proc->setWorkingDirectory(home_);
  proc->setProcessChannelMode(QProcess::MergedChannels);
  proc->setStandardOutputFile(node_dir_ + QStringLiteral("/logs/notebook.log"), QIODevice::Append);
  proc->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  proc->start(exe, args);
  if (!proc->waitForStarted(5000)) {
    *why = QStringLiteral("Could not start the notebook server %1: %2").arg(exe, proc->errorString());
    delete proc;
    return false;
  }
  connect(proc, &QProcess::finished, this, [this, proc](int code) {
    log(QStringLiteral("The notebook server ended with exit code %1 (logs/notebook.log)").arg(code));
    if (notebook_ == proc) notebook_ = nullptr;
    proc->deleteLater();
  });
  notebook_ = proc;
  notebook_started_.start();
  log(QStringLiteral("Notebook server %1 started on 127.0.0.1:%2 (pid %3)")
          .arg(exe)
          .arg(notebook_port_)
          .arg(proc->processId()));
  return true;
}

void NodeDaemon::stop_notebook() {
  if (!notebook_) return;
  QProcess* proc = std::exchange(notebook_, nullptr);
  proc->disconnect(this);
  if (proc->state() != QProcess::NotRunning) {
    kill_tree(proc->processId());
    proc->waitForFinished(2000);
  }
  delete proc;
}

void NodeDaemon::proxy_to_notebook(QTcpSocket* sock, const QByteArray& head, int attempt) {
  auto* up = new QTcpSocket(sock);
  auto opened = std::make_shared<bool>(false);
  connect(up, &QTcpSocket::connected, sock, [sock, up, head, opened] {
    *opened = true;
    up->write(head + sock->readAll());
    connect(sock, &QTcpSocket::readyRead, up, [sock, up] { up->write(sock->readAll()); });
    connect(up, &QTcpSocket::readyRead, sock, [sock, up] { sock->write(up->readAll()); });
    connect(up, &QTcpSocket::disconnected, sock, [sock, up] {
      sock->write(up->readAll());
      sock->disconnectFromHost();
    });
    connect(sock, &QTcpSocket::disconnected, up, [up] { up->disconnectFromHost(); });
  });
  connect(
      up, &QTcpSocket::errorOccurred, sock, [this, sock, up, head, attempt, opened](QAbstractSocket::SocketError e) {
        if (*opened) return;
        up->deleteLater();
        // The server takes a moment to listen after its start.
        if (e == QAbstractSocket::ConnectionRefusedError && notebook_ && notebook_started_.elapsed() < 30000) {
          QTimer::singleShot(100, sock, [this, sock, head, attempt] { proxy_to_notebook(sock, head, attempt + 1); });
          return;
        }
        http_reply(sock, "502 Bad Gateway",
                   QJsonDocument(QJsonObject{{"error", QStringLiteral("The notebook server does not answer (%1); see "
                                                                      "logs/notebook.log on the Cloud Worker")
                                                           .arg(up->errorString())}})
                       .toJson(QJsonDocument::Compact));
      });
  up->connectToHost(QHostAddress::LocalHost, notebook_port_);
}

}  // namespace tavrixsim
