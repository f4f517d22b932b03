/*
 * Starts a simulated node for each table row, sends one request to its daemon or to a worker
 * process, and checks that the JSON answer passes through ResponseFactory and back unchanged.
 * answer_rows() is the one table behind both the data-driven test and the completeness test; it is
 * rebuilt on every call, so its order has to stay stable. The model hosting stub must run before
 * the rows are built, since the upload row carries its address. Within a row the order is node,
 * worker, connection, files, optional worksheet, then the request under test.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <memory>

#include "sim_node_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/response_factory.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"

using namespace tavrixcore;
using namespace sim_node_fixture;

namespace {

// A model hosting that takes every file PUT to it. It runs on a thread of its own: the test waits while the worker
// uploads.
class ModelHostStub : public QThread {
 public:
  // Returns after run() has released the semaphore, so port_ is already written when url() reads
  // it from the test's thread.
  ModelHostStub() {
    start();
    ready_.acquire();
  }
  // wait() has to follow quit(): run() uses this object's members, and Qt does not allow a QThread
  // to be destroyed while it runs.
  ~ModelHostStub() override {
    quit();
    wait();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 protected:
  void run() override {
    // The server is local to run(), so it and its sockets belong to this thread and are served by
    // exec() below. Made in the constructor it would belong to the test's thread, which is blocked
    // during an upload.
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back on the next line.
    server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
      // One signal can stand for several waiting connections, so all pending ones are taken.
      while (QTcpSocket* s = server.nextPendingConnection()) {
        // A request may arrive in pieces. The buffer is shared with the readyRead handler and
        // lives as long as that connection does.
        auto got = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, got] {
          *got += s->readAll();
          const qsizetype head = got->indexOf("\r\n\r\n");
          // The blank line that ends the headers has not arrived yet; the next readyRead looks
          // again.
          if (head < 0) return;
          qint64 length = 0;
          // The header name is 15 characters long with its colon, hence mid(15); trimmed() drops
          // the carriage return that splitting at the line feed leaves. Without this header the
          // length stays 0 and the request counts as complete once its headers are.
          for (const QByteArray& line : got->left(head).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
          // The 4 is the blank-line separator: with headers of 120 bytes and a length of 18, the
          // answer waits for 142 bytes.
          if (got->size() < head + 4 + length) return;
          s->write(
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
              "close\r\n\r\n{}");
          // Bytes still waiting to be written go out before the socket closes, and the
          // disconnected signal then deletes it.
          s->disconnectFromHost();
        });
      }
    });
    // Released once the port is known and the handler connected. A client that connects before
    // exec() runs waits in the listening queue.
    ready_.release();
    exec();
  }

 private:
  QSemaphore ready_;
  int port_ = 0;
};

}  // namespace

// The answers of a node daemon and of its worker processes, each read as its request's Reply record.
class TestSimAnswers : public QObject {
  Q_OBJECT
  std::unique_ptr<ModelHostStub> host_;

  // The requests of answers_are_their_records: rows named "refused" or "without" answer a failure. A row's
  // files are put on the worker first; `filled` names answer keys that must carry a value.
  struct AnswerRow {
    // Shown as the test's row tag and also the source of the expected outcome, so renaming a row
    // can change what it expects.
    const char* name;
    // Chooses the connection the request goes over; a worker is created in either case.
    bool to_worker;
    bool with_worksheet;
    QString type;
    QJsonObject body;
    QString answer;
    QMap<QString, QByteArray> files = {};
    QStringList filled = {};
    // "view logs refused" and "state without worksheet" expect a failure, "view logs" a success.
    bool succeeds() const { return !QByteArray(name).contains("refused") && !QByteArray(name).contains("without"); }
  };
  QList<AnswerRow> answer_rows() const {
    // Paths under /home/ubuntu are the node's view of its home folder. The test uploads this file
    // before it sends the row's request.
    const auto csv = std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/in/t.csv"));
    const QJsonObject load = LoadWSRequest(csv, nullptr, SamplingSettings(), "ws-1", std::nullopt).to_json();
    const QJsonObject sql =
        TestCodeRequest(QStringLiteral("TOP"), 10, QString::fromLatin1(QByteArray("SELECT * FROM t").toBase64()), true,
                        QStringLiteral("t"))
            .to_json();
    CopyObjectsRequest copy;
    copy.source_path_list = {QStringLiteral("/home/ubuntu/in/t.csv")};
    copy.list_only = true;
    // none.csv is not among the uploaded files, so the preview has nothing to read.
    const QJsonObject no_file{{"node_path_list", QJsonArray{"/home/ubuntu/in/none.csv"}}};
    ModelConfigInit segments;
    segments.model_name = QStringLiteral("Segments");
    segments.problem_type = QStringLiteral("clustering");
    segments.user_name = QStringLiteral("tester");
    const QJsonObject build = CreateModelRequest(std::make_shared<ModelConfig>(segments), false, 0).to_json();
    const QJsonObject code =
        GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB"}, "Main", "tester", OrderedMap(), "t_export", std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false)
            .to_json();
    const QString model_dir = QStringLiteral("/home/ubuntu/models/churn/2024_05_01_10_00_00");
    // Shared by the "model meta" and "model upload" rows. The second file is plain text, enough
    // for prepare_ws_b64 to carry a value.
    const QMap<QString, QByteArray> model{
        {model_dir + "/model.json",
         R"({"model_name":"churn","problem_type":"classification","target":"left","timing":{"fit_s":3}})"},
        {model_dir + "/prepare.tvxw", "prepared worksheet"}};
    // The null check lets the table be built while no host is running; the address is then empty.
    const QJsonObject upload = UploadModelFilesRequest(model_dir, host_ ? host_->url() : QString(), "dep-7", "tok-1",
                                                       "shared", 42, "churn", "3")
                                   .to_json();
    // Writes a line to each output stream, because the row demands a value in both std_out and
    // std_err.
    const QMap<QString, QByteArray> script{
        {"/home/ubuntu/in/count.sh", "echo rows $(wc -l < in/t.csv)\necho counted >&2\n"}};
    // Failures are listed beside successes because a refused request must still answer with the
    // full layout of its record. Id 77 stands for a worker that the row's fresh node does not
    // have.
    return {
        {"node heartbeat", false, false, "HeartBeatRequest", {}, "Response"},
        {"create worker", false, false, "CreateWorkerRequest", {}, "CreateWorkerResponse"},
        {"node stat", false, false, "NodeStatRequest", {}, "NodeStatResponse"},
        {"view logs", false, false, "ViewLogsRequest", {{"worker_id", 0}}, "ViewLogsResponse"},
        {"view logs refused", false, false, "ViewLogsRequest", {{"worker_id", 77}}, "ViewLogsResponse"},
        {"start service",
         false,
         false,
         "StartServiceRequest",
         {{"svc_name", "mlflow"}},
         "StartServiceResponse",
         {},
         {"port", "token"}},
        {"start service refused",
         false,
         false,
         "StartServiceRequest",
         {{"svc_name", "no_such"}},
         "StartServiceResponse"},
        {"kill refused", false, false, "KillWorkerRequest", {{"worker_id", 77}}, "Response"},
        {"worker heartbeat", true, false, "HeartBeatRequest", {}, "Response"},
        {"state without worksheet", true, false, "GetWSStateRequest", {}, "GetWSStateResponse"},
        {"state", true, true, "GetWSStateRequest", {}, "GetWSStateResponse"},
        {"load refused", true, false, "LoadWSRequest", {}, "LoadWSResponse"},
        {"load", true, false, "LoadWSRequest", load, "LoadWSResponse"},
        {"sample without worksheet", true, false, "GetDFRequest", {}, "GetDFResponse"},
        {"sample", true, true, "GetDFRequest", {}, "GetDFResponse"},
        {"file status",
         true,
         true,
         "GetFileStatusRequest",
         {{"node_path_list", QJsonArray{"/home/ubuntu/in"}}, {"recursive", true}},
         "GetFileStatusResponse"},
        {"script",
         true,
         false,
         "RunScriptRequest",
         RunScriptRequest("/home/ubuntu/in/count.sh", false, true).to_json(),
         "RunScriptResponse",
         script,
         {"std_out", "std_err"}},
        {"script refused",
         true,
         false,
         "RunScriptRequest",
         {{"script_path", "/home/ubuntu/none.sh"}},
         "RunScriptResponse"},
        {"test code refused", true, false, "TestCodeRequest", {}, "TestCodeResponse"},
        {"test code", true, true, "TestCodeRequest", sql, "TestCodeResponse"},
        {"generate code",
         true,
         true,
         "GenerateCodeRequest",
         code,
         "GenerateCodeResponse",
         {},
         {"generated_file_paths"}},
        {"generate code refused", true, false, "GenerateCodeRequest", {}, "GenerateCodeResponse"},
        {"preview refused", true, false, "PreviewRequest", no_file, "PreviewResponse"},
        {"preview", true, true, "PreviewRequest", PreviewRequest(csv).to_json(), "PreviewResponse"},
        {"copy listing", true, true, "CopyObjectsRequest", copy.to_json(), "CopyObjectsResponse"},
        {"copy refused",
         true,
         false,
         "CopyObjectsRequest",
         {{"source_path_list", QJsonArray{"/etc/hostname"}}},
         "CopyObjectsResponse"},
        {"storage listing",
         true,
         true,
         "GetObjectStorageMetaRequest",
         {{"prefix", "/home/ubuntu/in/"}, {"max_size", 10}},
         "GetObjectStorageMetaResponse"},
        {"model build", true, true, "CreateModelRequest", build, "CreateModelResponse", {}, {"model_config"}},
        {"model status refused", true, false, "CreateModelRequest", {{"status_check", true}}, "CreateModelResponse"},
        {"model search", true, false, "SearchModelsRequest", {{"max_results", 5}}, "SearchModelsResponse"},
        {"model meta",
         true,
         false,
         "GetModelMetaRequest",
         GetModelMetaRequest(std::nullopt, model_dir + "/model.json").to_json(),
         "GetModelMetaResponse",
         model,
         {"model_config_json", "prepare_ws_b64"}},
        {"model meta refused", true, false, "GetModelMetaRequest", {}, "GetModelMetaResponse"},
        {"model upload",
         true,
         false,
         "UploadModelFilesRequest",
         upload,
         "UploadModelFilesResponse",
         model,
         {"model_url"}},
        {"model upload refused",
         true,
         false,
         "UploadModelFilesRequest",
         {{"model_dir", "/home/ubuntu/none"}},
         "UploadModelFilesResponse"},
    };
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    host_ = std::make_unique<ModelHostStub>();
  }
  void cleanupTestCase() { host_.reset(); }
  // Runs after each row, a failed one too, so that no node is carried into the next row.
  void cleanup() { stop_started_nodes(); }

  // Every answer of the daemon and of a worker process reads through the factory as its record and writes back
  // as it came: a key the record's layout does not know, or a key it lacks, shows here. Each request is answered
  // by its own Reply record.
  void answers_are_their_records_data() {
    // The column holds an index, so AnswerRow need not be known to Qt's meta-type system; the test
    // builds the table again and picks the row by it.
    QTest::addColumn<int>("row");
    const QList<AnswerRow> rows = answer_rows();
    for (int i = 0; i < rows.size(); ++i) QTest::newRow(rows.at(i).name) << i;
  }
  void answers_are_their_records() {
    QFETCH(int, row);
    const AnswerRow a = answer_rows().at(row);
    // Checked before a node is started: the table and the factory must agree on which answer
    // belongs to the request.
    QCOMPARE(a.answer, ResponseFactory::reply_type_name(a.type));
    // A local (not container) worker: its page services take free ports, never the fixed ones.
    SimLaunchSpec s = spec();
    s.region_key = QStringLiteral("local");
    const SimNodeStatus st = ready_node(s);
    auto c = control(st);
    const Worker w = create_worker(*c);
    WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
    QVERIFY(wc.open().success);
    QMap<QString, QByteArray> files = a.files;
    // t.csv goes to the worker in every row, since the listings, the script and the worksheet load
    // read it.
    files.insert(QStringLiteral("/home/ubuntu/in/t.csv"), "a,b\n1,x\n2,y\n");
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
      // One chunk from offset 0, marked as the last, holds the whole file; for t.csv that is 12
      // bytes.
      const UploadFileRequest part(f.key(), 0, f.value().size(), 0, true);
      QVERIFY(wc.request(part.type_name(), part.to_json(), f.value(), QStringLiteral("bytes")).second.success);
    }
    // Has to come after the uploads, because the worker loads the worksheet from t.csv.
    if (a.with_worksheet) {
      const auto csv_conf = std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/in/t.csv"));
      const QJsonObject load = LoadWSRequest(csv_conf, nullptr, SamplingSettings(), "ws-1", std::nullopt).to_json();
      const auto [loaded, lr] = wc.request(QStringLiteral("LoadWSRequest"), load, {}, {}, 20000);
      QVERIFY2(lr.success, qPrintable(lr.msg));
    }
    auto [env, r] = (a.to_worker ? wc : *c).request(a.type, a.body, {}, {}, 20000);
    QCOMPARE(env.type, a.answer);
    // The message joins msg and details, so a row with the wrong outcome shows the node's own
    // explanation.
    QVERIFY2(r.success == a.succeeds(), qPrintable(r.msg + QLatin1Char(' ') + r.details));
    const auto read = ResponseFactory::from_json(env.type, env.body);
    // The plain "Response" is not expected in type_names(), as every_answer_type_has_a_row also
    // assumes, so its type name is not compared.
    if (ResponseFactory::type_names().contains(a.answer)) QCOMPARE(read->type_name(), a.answer);
    // QJsonObject keeps its keys sorted, so the compact texts differ by content and not by the
    // order of keys. Comparing text also prints both sides on a failure.
    QCOMPARE(QJsonDocument(read->to_json()).toJson(QJsonDocument::Compact),
             QJsonDocument(env.body).toJson(QJsonDocument::Compact));
    // The round trip alone would accept an empty value, so the named keys must not be missing,
    // null, "", 0 or an empty list.
    for (const QString& key : a.filled) {
      const QJsonValue v = env.body.value(key);
      QVERIFY2(!v.isNull() && !v.isUndefined() && v != QJsonValue(QString()) && v != QJsonValue(0) &&
                   v != QJsonValue(QJsonArray()),
               qPrintable(key));
    }
  }

  // Every answer type the factory reads is the reply of a request in the table above.
  void every_answer_type_has_a_row() {
    QStringList answered;
    for (const AnswerRow& a : answer_rows()) {
      const QString reply = ResponseFactory::reply_type_name(a.type);
      // Several rows share an answer type, such as the two for ViewLogsResponse, so duplicates are
      // dropped.
      if (reply != QLatin1String("Response") && !answered.contains(reply)) answered << reply;
    }
    // The comparison below is by position, so it relies on type_names() being sorted as well.
    answered.sort();
    QCOMPARE(answered, ResponseFactory::type_names());
  }
};

// Gives the tests a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestSimAnswers)
#include "tst_sim_answers.moc"
