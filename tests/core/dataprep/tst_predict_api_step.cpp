/*
 * Runs the model prediction step end to end against a fake HTTP model service in the same process.
 * initTestCase starts the service on its own thread, learns its port and registers its address as
 * a signed-in host. Each test then sets the service's switches, loads a CSV into a worksheet, runs
 * the step through the worksheet manager and checks the new column, the requests received or the
 * failure message. The test thread and the server thread share switches and records through
 * atomics and two mutexes. init resets the switches between data rows, so a test sets its own just
 * before running the step.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/dataprep/predict_api_step.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// The tests search messages, saved files and the log for this exact text, so it has to be
// distinctive enough not to turn up there by chance.
const QString TOKEN = QStringLiteral("read-token-7f3a9c1e5b");

// A model hosting stand-in on a thread of its own: answers each POST .../predict with one prediction per record
// (the record's "x" doubled), or with the status the test asks for on a given request.
class FakeHosting : public QThread {
 public:
  // Counts requests whose headers and body have fully arrived, so the first one is number 1.
  std::atomic<int> requests{0};
  // 0 makes no request fail, because the counter is at least 1 when the two are compared.
  std::atomic<int> fail_request{0};  // 1-based request that fails
  std::atomic<int> fail_status{500};
  // Drops the last prediction from each successful answer: 1000 records get 999 predictions.
  std::atomic<bool> short_answer{false};
  // Non-empty: the predictions answered for records 0, 1, 2, ... in turn, and the type named for them.
  std::mutex answer_m;
  // Guarded by answer_m. While this is empty the service answers x doubled.
  QJsonArray labels;
  QString labels_dtype;
  // Stays 0 until the server listens, and also if listening fails; initTestCase polls it to learn
  // that the service is up.
  std::atomic<quint16> port{0};
  // Guards auth_headers and bodies, which the server thread appends to while the test thread reads
  // or clears them.
  std::mutex m;
  QStringList auth_headers;
  QList<QByteArray> bodies;

  // The server is created here rather than as a member so that it and its sockets belong to this
  // thread and are served by its event loop. The QThread object itself lives in the thread that
  // made it, so using it as a connection's context would move the handler there.
  void run() override {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return;
    port = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      // One signal can stand for several waiting connections, so the queue is drained.
      while (QTcpSocket* s = server.nextPendingConnection()) {
        // A request may arrive in pieces, so each connection gathers its bytes in a buffer of its
        // own, which the readyRead handler keeps alive until the socket goes.
        auto buf = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
          *buf += s->readAll();
          // Until the blank line that ends the headers is in, the handler just waits for the next
          // readyRead and then parses again from the start.
          const qsizetype head = buf->indexOf("\r\n\r\n");
          if (head < 0) return;
          qsizetype len = 0;
          // Splitting at the line feed leaves a carriage return on each line, which trimmed()
          // removes. The headers are parsed again with each further piece of the body, so
          // auth_headers can hold one request's header more than once; count requests, not
          // headers.
          for (const QByteArray& line : buf->left(head).split('\n')) {
            if (line.toLower().startsWith("content-length:")) len = line.mid(15).trimmed().toLongLong();
            if (line.toLower().startsWith("authorization:")) {
              std::lock_guard g(m);
              auth_headers << QString::fromUtf8(line.mid(14).trimmed());
            }
          }
          // The 4 is the length of the blank-line separator: headers ending at 120 with a 30-byte
          // body need 154 bytes before the request is answered.
          if (buf->size() < head + 4 + len) return;
          // Kept in a local so that the comparison below uses this request's own number.
          const int n = ++requests;
          {
            std::lock_guard g(m);
            bodies << buf->mid(head + 4, len);
          }
          const QJsonArray recs = QJsonDocument::fromJson(buf->mid(head + 4, len)).object().value("records").toArray();
          QByteArray body;
          int status = 200;
          if (n == fail_request) {
            status = fail_status;
            body = R"({"error": {"code": "INTERNAL", "message": "model crashed"}})";
          } else {
            QJsonArray preds;
            QJsonObject answer;
            {
              std::lock_guard g(answer_m);
              for (const QJsonValue& r : recs) {
                const double x = r.toObject().value("x").toDouble();
                // x picks the label by remainder: with two labels, x = 0, 1, 2 gives the first,
                // the second and the first again.
                preds.append(labels.isEmpty() ? QJsonValue(x * 2) : labels[int(x) % labels.size()]);
              }
              if (!labels_dtype.isEmpty()) answer.insert("prediction_dtype", labels_dtype);
            }
            if (short_answer) preds.removeLast();
            answer.insert("predictions", preds);
            body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
          }
          // One answer per connection: the length tells the client where the body ends, and
          // closing means the buffer is not reused for a second request.
          s->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Type: application/json\r\nContent-Length: %2\r\n"
                                  "Connection: close\r\n\r\n")
                       .arg(status)
                       .arg(body.size())
                       .toUtf8() +
                   body);
          // Pending bytes are still written before the socket closes; the disconnected handler
          // then deletes it.
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    // Without this event loop no connection would be accepted or read; cleanupTestCase ends it
    // with quit().
    exec();
  }
};

// Only column x is sent, in batches of 1000 rows, and the predictions land in a new column
// "twice". The expected request counts and row ranges in the tests below rest on that batch size.
Step predict_step(const QString& url) {
  return Step(StepType::PREDICT_API, StepParams{{StepParam::PREDICT_API_URL, url},
                                                {StepParam::PREDICT_API_MODEL_ID, qint64(42)},
                                                {StepParam::PREDICT_API_TOKEN, TOKEN},
                                                {StepParam::COLUMN_LIST, QStringList{"x"}},
                                                {StepParam::PREDICT_API_BATCH_SIZE, 1000},
                                                {StepParam::NEW_COLUMN_NAME, "twice"},
                                                {StepParam::COMPRESSION_ALGO, "lz4"}});
}

}  // namespace

class TestPredictApiStep : public QObject {
  Q_OBJECT
  FakeHosting hosting_;
  QString dir_;
  QString url_;

  // Rows are "0,n0", "1,n1" and so on, so x equals the row number. The CSV is written once per row
  // count and reused by later tests. A failed load is only logged here and shows up when the
  // caller's own checks fail.
  WorksheetManagerPtr worksheet(int rows) {
    const QString csv = dir_ + QStringLiteral("/rows_%1.csv").arg(rows);
    QFile f(csv);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) {
      f.write("x,name\n");
      // Both markers take the same number: i = 3 writes "3,n3".
      for (int i = 0; i < rows; ++i) f.write(QStringLiteral("%1,n%1\n").arg(i).toUtf8());
      f.close();
    }
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    if (!r.success) qWarning() << r.msg;
    return wsm;
  }

 private slots:
  // The port has to be known before the URL and the signed-in host entry are built from it. That
  // entry is what lets the step send rows to the fake service.
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("predict_api");
    hosting_.start();
    QVERIFY(QTest::qWaitFor([&] { return hosting_.port != 0; }, 5000));
    url_ = QStringLiteral("http://127.0.0.1:%1/api/models/42").arg(hosting_.port.load());
    // Signed out since (no refresh token): a refused token cannot be renewed.
    core_conf_glbl().k8s_config_list = {
        K8sConfig(QStringLiteral("http://127.0.0.1:%1").arg(hosting_.port.load()), QStringLiteral("me@example.com"))
            .to_map()};
  }
  // The thread must have finished before hosting_ is destroyed, since destroying a running QThread
  // aborts the program.
  void cleanupTestCase() {
    hosting_.quit();
    hosting_.wait();
  }
  // QtTest calls this before each data row. fail_status is left alone because it is read only when
  // fail_request matches; auth_headers and bodies also carry over, so a test that counts bodies
  // clears them first.
  void init() {
    hosting_.requests = 0;
    hosting_.fail_request = 0;
    hosting_.short_answer = false;
    std::lock_guard g(hosting_.answer_m);
    hosting_.labels = {};
    hosting_.labels_dtype.clear();
  }

  // Predictions keep their type: text labels stay text ("yes", "1"), never booleans or floats; a type the
  // service names for them (the objective's) holds; booleans stay booleans.
  void predictions_keep_their_type_data() {
    // "named" is sent as prediction_dtype, and empty leaves that key out. "texts" are the cells
    // for x = 0, 1, 2, so the third repeats the first.
    QTest::addColumn<QJsonArray>("labels");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("yes/no") << QJsonArray{"yes", "no"} << ""
                            << "object" << QStringList{"yes", "no", "yes"};
    QTest::newRow("\"1\"/\"2\"") << QJsonArray{"1", "2"} << ""
                                 << "object" << QStringList{"1", "2", "1"};
    QTest::newRow("\"1\"/\"2\" named object") << QJsonArray{"1", "2"} << "object"
                                              << "object" << QStringList{"1", "2", "1"};
    QTest::newRow("1/2") << QJsonArray{1, 2} << ""
                         << "int64" << QStringList{"1", "2", "1"};
    QTest::newRow("1/2 named int64") << QJsonArray{1, 2} << "int64"
                                     << "int64" << QStringList{"1", "2", "1"};
    // The named type wins over the form of the answer: integer 1 becomes a float and reads "1.0".
    QTest::newRow("1/2 named float64") << QJsonArray{1, 2} << "float64"
                                       << "float64" << QStringList{"1.0", "2.0", "1.0"};
    QTest::newRow("0.5/1.5") << QJsonArray{0.5, 1.5} << ""
                             << "float64" << QStringList{"0.5", "1.5", "0.5"};
    QTest::newRow("true/false") << QJsonArray{true, false} << ""
                                << "bool" << QStringList{"True", "False", "True"};
    // A null prediction becomes a cell with empty text and does not change the column's type.
    QTest::newRow("yes/null") << QJsonArray{"yes", QJsonValue()} << ""
                              << "object" << QStringList{"yes", "", "yes"};
    // Mixed answers make a text column, in which the number 2 reads "2.0".
    QTest::newRow("text and number") << QJsonArray{"a", 2} << ""
                                     << "object" << QStringList{"a", "2.0", "a"};
    // A named type that the answers cannot take gives way, so the text is kept rather than lost or
    // refused.
    QTest::newRow("named int64, text answered") << QJsonArray{"a", "b"} << "int64"
                                                << "object" << QStringList{"a", "b", "a"};
  }
  void predictions_keep_their_type() {
    QFETCH(QJsonArray, labels);
    QFETCH(QString, named);
    QFETCH(QString, dtype);
    QFETCH(QStringList, texts);
    {
      // The lock must be released before the step runs: the server takes answer_m to build its
      // answer, and the step would wait for that answer.
      std::lock_guard g(hosting_.answer_m);
      hosting_.labels = labels;
      hosting_.labels_dtype = named;
    }
    auto wsm = worksheet(3);
    const QList<OPResult> res = wsm->run_step_list({predict_step(url_)}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msg + res.value(0).details));
    auto df = wsm->ws()->df();
    const int c = df->column_index("twice");
    QCOMPARE(df->dtype_name(c), dtype);
    QStringList got;
    for (qint64 r = 0; r < df->row_count(); ++r) got << df->value_text(r, c);
    QCOMPARE(got, texts);
  }

  // An exact decimal input goes to the model as a JSON number of its every digit, which the service reads as the
  // double nearest it, the number a model built on the sheet takes; a missing cell goes as null.
  void decimal_inputs_go_as_numbers_data() {
    QTest::addColumn<QString>("digits");   // x of the first row; the second is 123456789012345678.25
    QTest::addColumn<QByteArray>("sent");  // the first record in the request's body (the step sends x alone)
    QTest::newRow("18 whole digits") << "999999999999999999.99" << QByteArray(R"({"x":999999999999999999.99})");
    // Doubles have no odd integers above 2^53, so a trip through one would send 9007199254740992
    // instead.
    QTest::newRow("2^53 + 1") << "9007199254740993.00" << QByteArray(R"({"x":9007199254740993.00})");
    // 28 whole digits and 10 decimals make 38 digits in all; the trailing zero is kept too.
    QTest::newRow("28 whole digits") << "1234567890123456789012345678.1234567890"
                                     << QByteArray(R"({"x":1234567890123456789012345678.1234567890})");
    QTest::newRow("below one") << "-0.50" << QByteArray(R"({"x":-0.50})");
    QTest::newRow("missing") << "" << QByteArray(R"({"x":null})");
  }
  void decimal_inputs_go_as_numbers() {
    QFETCH(QString, digits);
    QFETCH(QByteArray, sent);
    // Gives each data row a CSV of its own.
    static int n = 0;
    const QString csv = dir_ + QStringLiteral("/decimals%1.csv").arg(++n);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The second row's 20 digits are there in each case, so the column loads as a decimal even
    // when the first cell is empty or short.
    f.write(QStringLiteral("x,name\n%1,a\n123456789012345678.25,b\n").arg(digits).toUtf8());
    f.close();
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
    auto in = wsm->ws()->df();
    QCOMPARE(in->value_type_name(0), QStringLiteral("decimal"));
    {
      // init does not clear the bodies, and the check for exactly one body below needs an empty
      // list.
      std::lock_guard g(hosting_.m);
      hosting_.bodies.clear();
    }
    const QList<OPResult> res = wsm->run_step_list({predict_step(url_)}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msg + res.value(0).details));
    QByteArray body;
    {
      std::lock_guard g(hosting_.m);
      QCOMPARE(hosting_.bodies.size(), 1);
      body = hosting_.bodies.first();
    }
    // The closing brace in "sent" also shows that no other column went along in the first record.
    QVERIFY2(body.contains(R"("records":[)" + sent + R"(,{"x":123456789012345678.25)"), body.constData());
    auto df = wsm->ws()->df();
    const int c = df->column_index("twice");
    // Doubling changes only a double's exponent, so exact equality holds without a tolerance. "in"
    // is the frame from before the step. A missing x has no number to compare with and is skipped.
    if (!digits.isEmpty()) QVERIFY(df->iat(0, c).toDouble() == 2 * in->column(0).double_at(0));
    QVERIFY(df->iat(1, c).toDouble() == 2 * 123456789012345678.25);
  }

  void batches_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("requests");
    QTest::newRow("999") << 999 << 1;
    QTest::newRow("1,000") << 1000 << 1;
    // 1000 + 1000 + 501 rows. The rows above it sit just under and exactly on one batch, where an
    // extra empty request would show.
    QTest::newRow("2,501") << 2501 << 3;
  }
  void batches() {
    QFETCH(int, rows);
    QFETCH(int, requests);
    auto wsm = worksheet(rows);
    const QList<OPResult> res = wsm->run_step_list({predict_step(url_)}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msg + res.value(0).details));
    QCOMPARE(hosting_.requests.load(), requests);
    auto df = wsm->ws()->df();
    QCOMPARE(df->row_count(), rows);
    const int c = df->column_index("twice");
    // The new column comes after x and name.
    QCOMPARE(c, 2);
    // The last row shows that batches are joined in order: for 2501 rows x is 2500 and the
    // prediction 5000.
    QCOMPARE(df->value_text(rows - 1, c).toDouble(), 2.0 * (rows - 1));
    std::lock_guard g(hosting_.m);
    QCOMPARE(hosting_.auth_headers.last(), "Bearer " + TOKEN);
  }

  void failures_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("fail_request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("short_answer");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("requests");
    // The second request carries rows 1001 to 2000, counted from 1. Two requests in all means that
    // the third batch is not sent after the failure.
    QTest::newRow("failing second batch") << "" << 2 << 500 << false << "failed rows 1001 to 2000" << 2;
    // One request in all: the refused call is not repeated.
    QTest::newRow("refused token, signed out") << "" << 1 << 401 << false << "to predict with this model" << 1;
    // fail_request is 0, so the status is unused. The first answer holds 999 predictions for 1000
    // rows, and the step stops there.
    QTest::newRow("answer of another length") << "" << 0 << 200 << true << "predictions for" << 1;
    // The host is refused before anything is sent, so the fake service sees no request.
    QTest::newRow("foreign host") << "http://elsewhere.example:8080/api/models/42" << 0 << 200 << false
                                  << "http://elsewhere.example:8080 is not a signed-in model service" << 0;
  }
  // A failed batch, a refused token, a short answer or a foreign host fail the step with no partial column.
  void failures() {
    QFETCH(QString, url);
    QFETCH(int, fail_request);
    QFETCH(int, status);
    QFETCH(bool, short_answer);
    QFETCH(QString, needle);
    QFETCH(int, requests);
    hosting_.fail_request = fail_request;
    hosting_.fail_status = status;
    hosting_.short_answer = short_answer;
    auto wsm = worksheet(2501);
    // An empty url in the data stands for the fake service's own address.
    const QList<OPResult> res = wsm->run_step_list({predict_step(url.isEmpty() ? url_ : url)}, false);
    QVERIFY(!res.value(0).success);
    QVERIFY2(res.value(0).msg.contains(needle), qPrintable(res.value(0).msg));
    QVERIFY(!res.value(0).msg.contains(TOKEN));
    QCOMPARE(hosting_.requests.load(), requests);
    // -1 means there is no such column, so rows predicted before the failure leave nothing behind.
    QCOMPARE(wsm->ws()->df()->column_index("twice"), -1);
    QCOMPARE(wsm->ws()->step_list().size(), 1);
  }

  void vouched_hosts_data() {
    QTest::addColumn<QString>("vouched");  // "%1" is the hosting's port
    QTest::addColumn<int>("fail_request");
    QTest::addColumn<QString>("needle");  // empty: the step succeeds
    QTest::addColumn<int>("requests");
    // The upper-case scheme and the trailing slash must not keep the entry from matching the
    // step's URL.
    QTest::newRow("hosting vouched for") << "HTTP://127.0.0.1:%1/" << 0 << "" << 1;
    QTest::newRow("refused token, nothing to renew it")
        << "http://127.0.0.1:%1" << 1 << "refused the model's token; choose the model again" << 1;
    // Same address but another port, which counts as another host, so no row is sent.
    QTest::newRow("another host vouched for") << "http://127.0.0.1:1" << 0 << "is not a signed-in model service" << 0;
  }
  // Without a sign-in of its own (as on a worker) the step sends rows to the hosts vouched for, and only there.
  void vouched_hosts() {
    QFETCH(QString, vouched);
    QFETCH(int, fail_request);
    QFETCH(QString, needle);
    QFETCH(int, requests);
    // Saved so that the sign-in from initTestCase can be put back for the tests that follow.
    const QList<QVariantMap> signed_in = core_conf_glbl().k8s_config_list.get();
    core_conf_glbl().k8s_config_list = {};
    PredictApiStep::set_vouched_hosts({vouched.arg(hosting_.port.load())});
    hosting_.fail_request = fail_request;
    hosting_.fail_status = 401;
    auto wsm = worksheet(10);
    const OPResult r = wsm->run_step_list({predict_step(url_)}, false).value(0);
    // Both global settings are restored before the first check, because a failing QCOMPARE or
    // QVERIFY returns at once and would leave later tests signed out.
    PredictApiStep::set_vouched_hosts({});
    core_conf_glbl().k8s_config_list = signed_in;
    QCOMPARE(hosting_.requests.load(), requests);
    QCOMPARE(r.success, needle.isEmpty());
    // An empty needle is contained in any message, so this says nothing more about the row that
    // succeeds.
    QVERIFY2(r.msg.contains(needle), qPrintable(r.msg));
  }

  // The token is never in the friendly name, the log, a saved worksheet file or an autosave; both read back.
  void token_stays_protected() {
    auto wsm = worksheet(10);
    const Step step = predict_step(url_);
    QVERIFY(!step.get_friendly_name().contains(TOKEN));
    QVERIFY(wsm->run_step_list({step}, false).value(0).success);
    const QString file = dir_ + "/with_token.tvxw";
    QVERIFY(wsm->save_ws(std::make_shared<LocalFileConnConf>(file), true).success);
    const QString autosave = dir_ + "/autosave.tvxw";
    wsm->save_ws_to_local_path(autosave);
    for (const QString& path : {file, autosave}) {
      QProcess unzip;
      // The saved files are zip archives, and -p prints the unpacked contents of their entries.
      // Searching the compressed bytes could miss a token that is there. The test needs an unzip
      // program on the machine.
      unzip.start("unzip", {"-p", path});
      QVERIFY(unzip.waitForFinished(10000));
      const QByteArray all = unzip.readAllStandardOutput();
      // Shows that the step's parameters really are in the output; on empty output the next check
      // would pass for nothing.
      QVERIFY(all.contains("PREDICT_API_TOKEN"));
      QVERIFY2(!all.contains(TOKEN.toUtf8()), qPrintable(path));
      auto back = WorksheetManager::create({}, SamplingSettings());
      QVERIFY(back->load(std::make_shared<LocalFileConnConf>(path)).success);
      const QList<Step> steps = back->ws()->step_list();
      QCOMPARE(steps.last().step_type, StepType::PREDICT_API);
      // The token must come back whole, so leaving it out of the file would not do.
      QCOMPARE(steps.last().step_params.value(StepParam::PREDICT_API_TOKEN).toString(), TOKEN);
    }
    QFile log(log_manager_glbl().log_path());
    // A log that cannot be opened is passed over without failing the test.
    if (log.open(QIODevice::ReadOnly)) QVERIFY(!log.readAll().contains(TOKEN.toUtf8()));
  }
};

QTEST_GUILESS_MAIN(TestPredictApiStep)
#include "tst_predict_api_step.moc"
