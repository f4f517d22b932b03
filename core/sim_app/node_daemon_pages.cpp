// The service pages of a simulated Cloud Worker: the notebook and experiment services, their page servers and
// the notebook server they forward to.

#include <sys/prctl.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <csignal>

#include "node_daemon.h"
#include "node_daemon_support.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The text is escaped here, so callers pass raw names: a model called a<b reaches the page as
// a&lt;b.
QString cell(const QString& text) { return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped()); }

// Six significant digits are kept, so 0.9123456 shows as 0.912346. A missing or non-numeric score
// becomes a dash.
QString score_text(const QJsonValue& score) {
  return score.isDouble() ? QString::number(score.toDouble(), 'g', 6) : QStringLiteral("-");
}

// The worker's experiment page: its registered models with their versions, and each experiment with its runs,
// from the worker's registry file.
QString models_and_runs_html(const QJsonObject& reg) {
  // Missing keys read as empty objects, so an empty registry still gives a page, with the two
  // "yet" messages in place of tables.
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
        // The timestamp is milliseconds since the epoch, read as a double because JSON numbers are
        // doubles, and shown in the local time zone.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(o.value("timestamp").toDouble()));
        // An empty or unknown run id finds no run, so its score is undefined and score_text turns
        // it into a dash.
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
    // The whole run list is scanned once per experiment and matched on the id as a string. A run
    // whose experiment_id matches no experiment is left out of the page.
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

}  // namespace

// Opens the page server of a service on the first request and reuses it afterwards, so a repeated
// request gets the same port and token. The token returned is the one serve_page expects in the
// token query parameter.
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
    // The fixed port is tried for a local container alone. When it is taken, or for another
    // region, port 0 lets the system choose a free one, which is why the answer reads the port
    // back from the server.
    if (!(local_container && server->listen(QHostAddress::LocalHost, fixed.value(svc))) &&
        !server->listen(QHostAddress::LocalHost, 0)) {
      // The failed server has not been put in page_servers_ yet, so deleting it leaves no stale
      // entry and a later request tries again.
      delete server;
      return answer(id, OPResult::fail(QStringLiteral("Could not start the service %1").arg(svc)),
                    StartServiceResponse());
    }
    connect(server, &QTcpServer::newConnection, this, [this, server, svc] {
      while (QTcpSocket* s = server->nextPendingConnection()) {
        // A request head may arrive in several pieces, so serve_page runs on each readyRead until
        // it has found the end of the head and disconnects this signal itself.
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

// Waits for a complete request head, works out whether the caller is authorised, then picks the
// notebook server or the built-in pages. It may be called several times for one request.
void NodeDaemon::serve_page(const QString& svc_name, QTcpSocket* sock) {
  // Peeking leaves the bytes in the socket: the next call sees the head from its start again, and
  // forward_to_notebook can still read the whole request.
  const QByteArray head = sock->peek(sock->bytesAvailable());
  if (!head.contains("\r\n\r\n")) {
    // The limit applies while the blank line is still missing: 16384 bytes without it keep
    // waiting, 16385 are refused.
    if (head.size() > 16384) http_reply(sock, "431 Request Header Fields Too Large");
    return;
  }
  // From here the request is being answered. Body bytes arriving later must not start this method
  // again; the proxy connects its own reader.
  disconnect(sock, &QTcpSocket::readyRead, this, nullptr);
  // A request line without a second word gives an empty target, so the URL has an empty path and
  // no query.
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
  // Either credential is enough: this service's token in the query, or a worker token in the
  // Authorization header that passes worker_token_ok.
  const bool authed =
      SimEnv::same_token(query.queryItemValue(QStringLiteral("token")).toUtf8(), page_token_) || bearer_ok;
  // The executable is looked up per request, and for the notebook service alone. An empty name,
  // for the experiment page or when nothing is installed, leads to serve_files_page below, which
  // relies on the token check done just before it.
  const QString notebook = svc_name == QLatin1String("jupyter_lab") ? notebook_exe() : QString();
  if (!notebook.isEmpty()) return forward_to_notebook(sock, url, !bearer.isEmpty(), bearer_ok, authed, notebook);
  if (!authed) {
    http_reply(sock, "401 Unauthorized");
    return;
  }
  serve_files_page(svc_name, sock, url);
}

// Rewrites the request head for the notebook server, starts that server if none runs, and hands
// the socket to proxy_to_notebook. The body bytes already received travel along unchanged.
void NodeDaemon::forward_to_notebook(QTcpSocket* sock, const QUrl& url, bool has_bearer, bool bearer_ok, bool authed,
                                     const QString& notebook) {
  QString path = url.path();
  QString entry;
  for (const QString& prefix : {QStringLiteral("/lab/tree"), QStringLiteral("/doc/tree")})
    if (path.startsWith(prefix)) entry = prefix;
  // The service's own addresses, a bearer and the server's start take this service's token; the notebook
  // server checks its token (or its login cookie) on every other request itself.
  if ((!entry.isEmpty() || has_bearer || !notebook_) && !authed) {
    http_reply(sock, "401 Unauthorized");
    return;
  }
  QByteArray data = sock->readAll();
  const qsizetype head_end = data.indexOf("\r\n\r\n");
  QList<QByteArray> lines = data.left(head_end).split('\n');
  QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
  // The target is replaced by index further down, so a request line needs its method, target and
  // version.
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
    // A folder goes to /tree, and so does a path that does not exist, as neither is a file.
    const QString route = !fi.isFile()                             ? QStringLiteral("/tree")
                          : path.endsWith(QLatin1String(".ipynb")) ? QStringLiteral("/notebooks")
                                                                   : QStringLiteral("/view");
    // The path was decoded by QUrl and is encoded again with its slashes kept:
    // /lab/tree/a%20b/x.ipynb?token=t becomes /notebooks/a%20b/x.ipynb?token=t, if that file
    // exists.
    request_line[1] = (route + path).toUtf8().toPercentEncoding("/") +
                      (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
  }
  QByteArray head = request_line.join(' ') + "\r\n";
  // A WebSocket handshake needs its Connection header to reach the notebook server, so an upgrade
  // request is exempt from the forced close below.
  const bool upgrade = std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) {
    return l.left(l.indexOf(':')).trimmed().toLower() == "upgrade";
  });
  for (const QByteArray& l : lines.mid(1)) {
    const QByteArray name = l.left(l.indexOf(':')).trimmed().toLower();
    // A worker token stands for this service's token; one request per connection then, each checked here.
    if (bearer_ok && (name == "authorization" || (name == "connection" && !upgrade))) continue;
    head += l.trimmed() + "\r\n";
  }
  // The notebook server knows page_token_ and not the worker token, hence the swap. Closing after
  // the response makes the client's next request open a new connection, which passes through
  // serve_page again.
  if (bearer_ok) head += "Authorization: token " + page_token_ + (upgrade ? "\r\n" : "\r\nConnection: close\r\n");
  // head_end is where the four bytes CR LF CR LF begin. Skipping two leaves the second CR LF,
  // which is the blank line ending the new head, followed by the body.
  data = head + data.mid(head_end + 2);
  if (!notebook_) {
    QString why;
    if (!start_notebook(notebook, &why)) {
      http_reply(sock, "502 Bad Gateway", QJsonDocument(QJsonObject{{"error", why}}).toJson(QJsonDocument::Compact));
      return;
    }
  }
  proxy_to_notebook(sock, data, 0);
}

void NodeDaemon::serve_files_page(const QString& svc_name, QTcpSocket* sock, const QUrl& url) {
  // The title is escaped here but html_body is inserted as it is, so callers escape what they put
  // in it. Passing both strings to one arg() call replaces them in a single pass, so a %1 inside a
  // file name is not expanded.
  auto page = [&](const QString& title, const QString& html_body) {
    const QByteArray html =
        (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                        "<body><h1>%1</h1>%2</body></html>")
             .arg(title.toHtmlEscaped(), html_body))
            .toUtf8();
    // The length is counted on the UTF-8 bytes, not on characters. The content policy stops the
    // page from loading or running scripts, styles and images.
    sock->write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Security-Policy: default-src "
        "'none'\r\nContent-Length: " +
        QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html);
    sock->disconnectFromHost();
  };
  // Folder links carry the token in their query, since a followed link goes through the check in
  // serve_page like a first request.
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
      // The home prefix is cut off because the link's path gets /home/ubuntu put in front again
      // when it is requested.
      const QString node_path =
          NodePaths::to_node_path(home_, e.absoluteFilePath()).mid(CoreDef::NODE_HOME_PATH.size());
      // The encoded path can contain sequences such as %20 that look like arg() markers. Giving
      // all three values in one call keeps them from being replaced.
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
  // At most the first 1048576 bytes are shown, which bounds the memory and the page size for a
  // large file.
  const QByteArray bytes = f.read(1024 * 1024);
  page(NodePaths::to_node_path(home_, real),
       not_installed + QStringLiteral("<pre>%1</pre>").arg(QString::fromUtf8(bytes).toHtmlEscaped()));
}

QString NodeDaemon::notebook_exe() {
  // TAVRIX_SIM_NOTEBOOK names another executable; one that does not exist stands for "not installed".
  const QString given = qEnvironmentVariable("TAVRIX_SIM_NOTEBOOK");
  if (!given.isEmpty()) return QFileInfo(given).isExecutable() ? given : QString();
  // This searches PATH and gives an empty string when nothing is found, which serve_page takes as
  // "not installed".
  return QStandardPaths::findExecutable(QStringLiteral("jupyter-notebook"));
}

// Starts the notebook server on a free local port and records it in notebook_ and notebook_port_.
// Success means the process runs, not that it listens yet; proxy_to_notebook covers that gap. On
// failure *why holds the reason and notebook_ is unchanged.
bool NodeDaemon::start_notebook(const QString& exe, QString* why) {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) {
    *why = QStringLiteral("No free port for the notebook server: ") + probe.errorString();
    return false;
  }
  notebook_port_ = probe.serverPort();
  // The probe has served to learn a free port number and must release it before the notebook
  // server can bind it.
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
  // With no port retries the server fails if its port is taken, instead of moving to another one
  // that notebook_port_ would not match.
  QStringList args{QStringLiteral("--no-browser"), QStringLiteral("--ip=127.0.0.1"),
                   QStringLiteral("--port=%1").arg(notebook_port_), QStringLiteral("--port-retries=0"),
                   QStringLiteral("--notebook-dir=") + home_};
  // Jupyter refuses to run as root without this flag.
  if (::geteuid() == 0) args << QStringLiteral("--allow-root");
  auto* proc = new QProcess(this);
  proc->setProcessEnvironment(env);
  proc->setWorkingDirectory(home_);
  proc->setProcessChannelMode(QProcess::MergedChannels);
  proc->setStandardOutputFile(node_dir_ + QStringLiteral("/logs/notebook.log"), QIODevice::Append);
  // This runs in the child before the executable is loaded. The kernel then kills the notebook
  // server when the thread that started it ends, even if the daemon had no chance to call
  // stop_notebook.
  proc->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  proc->start(exe, args);
  if (!proc->waitForStarted(5000)) {
    *why = QStringLiteral("Could not start the notebook server %1: %2").arg(exe, proc->errorString());
    delete proc;
    return false;
  }
  connect(proc, &QProcess::finished, this, [this, proc](int code) {
    log(QStringLiteral("The notebook server ended with exit code %1 (logs/notebook.log)").arg(code));
    // Clearing the pointer lets the next request start a new server. The comparison protects a
    // newer process from the end of an older one.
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
  // Waiting below can emit finished, whose handler would log an exit and schedule a second
  // deletion of the process, so it is disconnected first.
  proc->disconnect(this);
  if (proc->state() != QProcess::NotRunning) {
    kill_tree(proc->processId());
    proc->waitForFinished(2000);
  }
  delete proc;
}

// Connects the client to the notebook server and copies bytes both ways until one side closes.
// Each attempt uses a new upstream socket, owned by the client socket so that it goes away with
// it.
void NodeDaemon::proxy_to_notebook(QTcpSocket* sock, const QByteArray& head, int attempt) {
  auto* up = new QTcpSocket(sock);
  auto opened = std::make_shared<bool>(false);
  connect(up, &QTcpSocket::connected, sock, [sock, up, head, opened] {
    *opened = true;
    // The client socket is not read before this point, so body bytes that arrived while
    // connecting, or during refused attempts, are still there and follow the head in order.
    up->write(head + sock->readAll());
    connect(sock, &QTcpSocket::readyRead, up, [sock, up] { up->write(sock->readAll()); });
    connect(up, &QTcpSocket::readyRead, sock, [sock, up] { sock->write(up->readAll()); });
    connect(up, &QTcpSocket::disconnected, sock, [sock, up] {
      // The last bytes of the response are passed on before the client connection is closed.
      sock->write(up->readAll());
      sock->disconnectFromHost();
    });
    connect(sock, &QTcpSocket::disconnected, up, [up] { up->disconnectFromHost(); });
  });
  connect(
      up, &QTcpSocket::errorOccurred, sock, [this, sock, up, head, attempt, opened](QAbstractSocket::SocketError e) {
        // Once connected, part of a response may already have been sent, so a 502 must not be
        // written into it. The disconnected handler ends the exchange instead.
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
