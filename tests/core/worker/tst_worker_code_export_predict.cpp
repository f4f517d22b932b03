// Exported code of a prediction through a model service: the rows go to the service batch by batch with the
// read token from the environment, the token itself is never written into the file.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixcore::engine::lang::ColumnMeta;
using tavrixcore::engine::lang::ColumnMetaList;

// Generates the Python library for a two-step sheet, a CSV load and a model service prediction,
// and runs it under python3 against a small HTTP server that a harness script starts in the same
// process. The harness calls the library's run() twice, first with the token variable unset and
// then with it set, and prints one JSON object. The C++ side then checks that object: the error
// text of the first call, the requests the server saw, and the columns and scores of the second
// call's frame.
class TestWorkerCodeExportPredict : public QObject {
  Q_OBJECT

 private slots:
  void the_rows_go_to_the_service_with_the_token_from_the_environment() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile csv(home.filePath("in.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("x,name\n1,a\n2,\n5,c\n");
    csv.close();
    // The URL is written into the generated code, so the port must be known before the server
    // exists. Listening on port 0 lets the system pick a free one, and closing the probe releases
    // it for the harness to bind.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    const QString secret = "tok-do-not-write-1234";
    // The prediction is the second step, which gives the variable its STEP_2 ending. COLUMN_LIST
    // and MODEL_COLUMN_LIST pair by position: x is sent as age, name as who.
    const QList<Step> steps{
        Step(StepType::LOAD,
             {{StepParam::CONN_CONF,
               QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(home.filePath("in.csv")))}}),
        Step(StepType::PREDICT_API, {{StepParam::PREDICT_API_URL, QStringLiteral("http://127.0.0.1:%1/m/").arg(port)},
                                     {StepParam::PREDICT_API_MODEL_ID, 42},
                                     {StepParam::PREDICT_API_TOKEN, secret},
                                     {StepParam::COLUMN_LIST, QStringList{"x", "name"}},
                                     {StepParam::MODEL_COLUMN_LIST, QStringList{"age", "who"}},
                                     {StepParam::PREDICT_API_BATCH_SIZE, 2},
                                     {StepParam::NEW_COLUMN_NAME, QString("score")}})};
    const ColumnMetaList cols{{"x", "BIGINT"}, {"name", "VARCHAR"}};
    ColumnMetaList out = cols;
    out << ColumnMeta{"score", "DOUBLE"};
    // One shape per step, in step order: the load starts from no columns and gives x and name, the
    // prediction takes these and adds score.
    const QList<tavrixworker::StepShape> shapes{{{}, cols, {}, {}}, {cols, out, {}, {}}};
    const GenerateCodeRequest req(TVXEng::PANDAS, {"PYTHON_LIB"}, "Main", "", OrderedMap(), "predict_lib", std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    const QString src = tavrixworker::WorkerCodeExport::python_lib(home.path(), req, steps, shapes);
    QVERIFY(!src.contains(secret));
    QVERIFY(src.contains("environment variable TAVRIX_PREDICT_TOKEN_STEP_2"));
    QFile lib(home.filePath("predict_lib.py"));
    QVERIFY(lib.open(QIODevice::WriteOnly));
    lib.write(src.toUtf8());
    // Closing flushes the source to disk before the Python process imports it.
    lib.close();

    // A model service answering 0.5 * age per record; it records the bodies and the bearer of each request.
    const QString harness = QStringLiteral(R"PY(import importlib.util, json, os, sys, threading
from http.server import BaseHTTPRequestHandler, HTTPServer
seen = []
class H(BaseHTTPRequestHandler):
    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        seen.append([self.path, self.headers.get("Authorization"), body])
        out = json.dumps({"predictions": [None if r["age"] is None else r["age"] * 0.5 for r in body["records"]]})
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(out.encode())
    def log_message(self, *a):
        pass
srv = HTTPServer(("127.0.0.1", int(sys.argv[2])), H)
threading.Thread(target=srv.serve_forever, daemon=True).start()
spec = importlib.util.spec_from_file_location("predict_lib", sys.argv[1])
m = importlib.util.module_from_spec(spec)
spec.loader.exec_module(m)
try:
    m.run(sys.argv[3], None)
    missing = "ran"
except Exception as e:
    missing = str(e)
os.environ["TAVRIX_PREDICT_TOKEN_STEP_2"] = "env-token"
df = m.run(sys.argv[3], None)
print(json.dumps({"missing": missing, "seen": seen, "columns": list(df.columns), "dtype": str(df["score"].dtype),
                  "score": [None if m._missing(v) else float(v) for v in df["score"]]}))
)PY");
    QFile h(home.filePath("harness.py"));
    QVERIFY(h.open(QIODevice::WriteOnly));
    h.write(harness.toUtf8());
    h.close();
    QProcess py;
    // A value inherited from the caller's environment would let the first run() succeed, and
    // "missing" would then read "ran".
    py.setProcessEnvironment([] {
      auto e = QProcessEnvironment::systemEnvironment();
      e.remove("TAVRIX_PREDICT_TOKEN_STEP_2");
      return e;
    }());
    // The harness reads these by position: library path, port, then CSV path.
    py.start("/usr/bin/python3", {h.fileName(), lib.fileName(), QString::number(port), csv.fileName()});
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonObject r = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    QVERIFY2(r.value("missing").toString().contains("TAVRIX_PREDICT_TOKEN_STEP_2"),
             qPrintable(r.value("missing").toString()));
    const QJsonArray seen = r.value("seen").toArray();
    // The list spans both run() calls, so a count of 2 also shows that the call without a token
    // sent no request.
    QCOMPARE(seen.size(), 2);  // three rows in batches of two
    QCOMPARE(seen[0].toArray()[0].toString(), QString("/m/predict"));
    QCOMPARE(seen[0].toArray()[1].toString(), QString("Bearer env-token"));
    const QJsonObject first = seen[0].toArray()[2].toObject();
    QCOMPARE(first.value("model_id").toInt(), 42);
    // QJsonObject keeps its keys sorted, so the text compares the same whatever order Python sent
    // them in. The empty name in row 2 arrives as null.
    QCOMPARE(QJsonDocument(first.value("records").toArray()).toJson(QJsonDocument::Compact),
             QByteArray(R"([{"age":1,"who":"a"},{"age":2,"who":null}])"));
    QCOMPARE(r.value("columns").toArray(), (QJsonArray{"x", "name", "score"}));
    // The capital F marks pandas' nullable float type, as opposed to NumPy's float64.
    QCOMPARE(r.value("dtype").toString(), QString("Float64"));
    // Half of each x: 1, 2 and 5 give 0.5, 1.0 and 2.5. The last comes from the second batch, so
    // the batches are joined in row order.
    QCOMPARE(r.value("score").toArray(), (QJsonArray{0.5, 1.0, 2.5}));
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportPredict)
#include "tst_worker_code_export_predict.moc"
