/*
 * Drives the notebook page service of a simulated worker through real HTTP and WebSocket requests
 * on the local machine. Each test calls start, which launches a worker, writes a notebook into its
 * home and starts the service; the port and token it returns go into the address built by app_url,
 * and get sends a single request. One test points the worker at a notebook server that does not
 * exist and reads the static page. The other is skipped unless the server is installed, then runs
 * a cell through a kernel. cleanup stops the workers after each test, so no test can rely on
 * another's worker.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUuid>
#include <QWebSocket>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"

using namespace tavrixcore;

namespace {

// Relative to the worker's home. The file on disk, the page address and the contents API address
// are all built from it, so they stay in step.
const QString kNotebook = QStringLiteral("models/shop/v1/model.ipynb");

QByteArray notebook_json() {
  const QJsonObject cell{{"cell_type", "code"},
                         {"execution_count", QJsonValue()},
                         {"metadata", QJsonObject{}},
                         {"outputs", QJsonArray{}},
                         {"source", "print(6 * 7)"}};
  return QJsonDocument(
             QJsonObject{
                 {"cells", QJsonArray{cell}}, {"metadata", QJsonObject{}}, {"nbformat", 4}, {"nbformat_minor", 5}})
      .toJson();
}

// The token is kept as the service returned it, so it must be percent-encoded before it goes into
// an address. Port 0 and an empty token mean that start gave up before reaching the service.
struct NotebookWorker {
  tavrix_test::SimWorker w;
  int port = 0;
  QString token;
};

// A worker with a notebook in its home and its notebook page service started, as the application starts it.
NotebookWorker start(QString* error) {
  NotebookWorker n;
  n.w = tavrix_test::launch_local_worker(false);
  if (!n.w.ok()) {
    *error = n.w.error;
    return n;
  }
  QDir().mkpath(QFileInfo(n.w.home + QLatin1Char('/') + kNotebook).absolutePath());
  QFile f(n.w.home + QLatin1Char('/') + kNotebook);
  // write returns -1 on failure, so the test for <= 0 catches both an error and an empty write.
  if (!f.open(QIODevice::WriteOnly) || f.write(notebook_json()) <= 0) *error = QStringLiteral("cannot write");
  // Closing flushes the buffer, so the whole notebook is on disk before the service starts.
  f.close();
  auto [port, token, r] = api_manager_glbl().start_node_service(n.w.node, QStringLiteral("jupyter_lab"));
  // A success without a token also counts as an error, since the requests that must succeed need
  // one.
  if (!r.success || !token) *error = QStringLiteral("start service: ") + r.msg;
  n.port = port;
  n.token = token.value_or(QString());
  return n;
}

// The address "Open Jupyter Notebook" opens.
QUrl app_url(const NotebookWorker& n, bool with_token) {
  QString url = TCPTunnel::generate_ext_svc_url(QStringLiteral("jupyter_lab"), n.w.node,
                                                QStringLiteral("/doc/tree/") + kNotebook, with_token);
  // replace edits url in place and returns it, which lets the calls chain; a mark that is absent
  // changes nothing. Encoding keeps a character such as & in the token from being read as query
  // syntax.
  url.replace(QStringLiteral("{port}"), QString::number(n.port))
      .replace(QStringLiteral("{token}"), QString::fromLatin1(QUrl::toPercentEncoding(n.token)));
  return QUrl(url);
}

// An empty token adds no Authorization header, so the request then carries only what its address
// holds. A POST gets an empty JSON object as its body.
ServiceAnswer get(const QUrl& url, const QByteArray& method = "GET", const QString& token = {}) {
  ServiceRequest req;
  req.method = method;
  req.url = url;
  if (method == "POST") req.body = "{}";
  if (!token.isEmpty()) req.headers << qMakePair(QByteArray("Authorization"), "token " + token.toUtf8());
  return ServiceHttp::send_once(req);
}

}  // namespace

class TestWorkerNotebook : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tavrix_test::fast_simulation(); }
  // Qt calls this after every test function, also a failed or skipped one, so the variable set by
  // the first test does not reach the next.
  void cleanup() {
    qunsetenv("TAVRIX_SIM_NOTEBOOK");
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // Without the notebook server the page shows the file and says plainly that the server is missing.
  void static_page_when_not_installed() {
    // Must come before start, so that the setting is in place when the worker is launched.
    qputenv("TAVRIX_SIM_NOTEBOOK", "/nonexistent/jupyter-notebook");
    QString error;
    const NotebookWorker n = start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(get(app_url(n, false)).status, 401);
    const ServiceAnswer a = get(app_url(n, true));
    QCOMPARE(a.status, 200);
    const QString html = QString::fromUtf8(a.body);
    QVERIFY2(html.contains(QStringLiteral("The notebook server is not installed on this Cloud Worker")),
             qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("apt-get install jupyter-notebook")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("print(6 * 7)")), qPrintable(html));
  }

  // With the notebook server installed, the application's address opens the notebook in it: its API answers
  // with the token only, and a kernel started through it runs the notebook's cell.
  void notebook_opens_and_runs_a_cell() {
    // Checked first, so a machine without the server skips the test before any worker is launched.
    if (QStandardPaths::findExecutable(QStringLiteral("jupyter-notebook")).isEmpty())
      QSKIP("The notebook server (Debian package jupyter-notebook) is not installed");
    QString error;
    const NotebookWorker n = start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An unauthenticated request neither opens the page nor starts the server.
    QCOMPARE(get(app_url(n, false)).status, 401);
    QFile log(QFileInfo(n.w.home).absolutePath() + QStringLiteral("/logs/node.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Read before the first request that carries the token, so that the silence of the log speaks
    // for the refused request alone.
    QVERIFY(!log.readAll().contains("Notebook server"));

    const ServiceAnswer page = get(app_url(n, true));
    QCOMPARE(page.status, 200);
    QVERIFY2(page.body.contains("data-notebook-path=\"" + kNotebook.toUtf8() + "\""), page.body.left(2000).data());
    QVERIFY(!page.body.contains("nbformat_minor"));  // the notebook application, not the file's text

    // The build log and the model folder, as the other follow-ups open them, and no way out of the home.
    QFile build_log(n.w.home + QStringLiteral("/models/shop/v1/build.log"));
    QVERIFY(build_log.open(QIODevice::WriteOnly));
    build_log.write("fitted\n");
    build_log.close();
    const QString token = QString::fromLatin1(QUrl::toPercentEncoding(n.token));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(n.port);
    // The folder exists because start made it for the notebook, and the log was written just
    // above, so both answer 200. The last path climbs above the tree and must be refused, even
    // with the right token.
    for (const auto& [path, status] : {std::pair{"/lab/tree/models/shop/v1/build.log", 200},
                                       std::pair{"/lab/tree/models/shop", 200}, std::pair{"/lab/tree/../../etc", 403}})
      QCOMPARE(get(QUrl(base + QLatin1String(path) + QStringLiteral("?token=") + token)).status, status);
    const QUrl contents(base + QStringLiteral("/api/contents/") + kNotebook);
    const ServiceAnswer file = get(contents, "GET", n.token);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.json.value("type").toString(), QStringLiteral("notebook"));
    // The API refuses with 403 where the page address refuses with 401. A token with one extra
    // character must fail too, so matching only its beginning is not enough.
    QCOMPARE(get(contents).status, 403);
    QCOMPARE(get(contents, "GET", n.token + QStringLiteral("x")).status, 403);
    QCOMPARE(get(QUrl(base + QStringLiteral("/api/kernels")), "POST").status, 403);

    const ServiceAnswer kernel = get(QUrl(base + QStringLiteral("/api/kernels")), "POST", n.token);
    QCOMPARE(kernel.status, 201);
    const QString kernel_id = kernel.json.value("id").toString();
    QVERIFY(!kernel_id.isEmpty());

    // The cell's code through the kernel's channels, as the notebook page sends it.
    QWebSocket ws;
    QString printed;
    // Connected before open, so no early message is lost. Output may arrive in several stream
    // messages, hence the appending.
    connect(&ws, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
      const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
      if (m.value("msg_type").toString() == QLatin1String("stream"))
        printed += m.value("content").toObject().value("text").toString();
    });
    // The two-string arg fills both marks in one pass, so an encoded token holding, say, %2B is
    // not itself taken for a mark.
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/kernels/%2/channels?token=%3")
                     .arg(n.port)
                     .arg(kernel_id, QString::fromLatin1(QUrl::toPercentEncoding(n.token)))));
    // open returns at once; the macro runs the event loop until the socket is connected, and only
    // then can the message be sent.
    QTRY_VERIFY_WITH_TIMEOUT(ws.state() == QAbstractSocket::ConnectedState, 10000);
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject msg{{"header", QJsonObject{{"msg_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                 {"username", "test"},
                                                 {"session", session},
                                                 {"msg_type", "execute_request"},
                                                 {"version", "5.3"}}},
                          {"parent_header", QJsonObject{}},
                          {"metadata", QJsonObject{}},
                          {"content", QJsonObject{{"code", "print(6 * 7)"},
                                                  {"silent", false},
                                                  {"store_history", false},
                                                  {"user_expressions", QJsonObject{}},
                                                  {"allow_stdin", false},
                                                  {"stop_on_error", true}}},
                          {"channel", "shell"},
                          {"buffers", QJsonArray{}}};
    ws.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    // The same event loop delivers the replies that fill printed: 6 * 7 gives 42, and print adds
    // the line break.
    QTRY_COMPARE_WITH_TIMEOUT(printed, QStringLiteral("42\n"), 15000);
    ws.close();
  }
};

QTEST_MAIN(TestWorkerNotebook)
#include "tst_worker_notebook.moc"
