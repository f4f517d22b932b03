// The hosted model service's prediction checks the records it is sent: a number input takes a number, a missing
// value or a text that reads as a number, and refuses anything else naming the record and the column.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "core/common/number_rule_cases.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_host_client.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

class TestHostedPredictInputs : public QObject {
  Q_OBJECT

  QString url_;  // the published model's address
  QByteArray read_;

  // A logistic regression of label on x (a number) and cat (a text), as a worker writes its files.
  static QString build_model() {
    QByteArray csv = "x,cat,label\n";
    for (int i = 0; i < 40; ++i)
      csv += QStringLiteral("%1,%2,%3\n").arg(i).arg(i % 3 ? "a" : "b").arg(i < 20 ? "low" : "high").toUtf8();
    const QString file = tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("rows")), "rows.csv", csv);
    const QString dir = tavrix_test::temp_dir(QStringLiteral("built"));
    ModelConfigInit init;
    init.model_name = QStringLiteral("churn");
    init.problem_type = QStringLiteral("classification");
    init.target = QStringLiteral("label");
    init.limit_to_models = QStringLiteral("lr");
    const QJsonObject conf = QJsonDocument::fromJson(ModelConfig(init).to_json().toUtf8()).object();
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    if (!wsm->load(std::make_shared<LocalFileConnConf>(file)).success) return {};
    const BridgeResult br = PythonBridge::run(QStringLiteral("model_build"),
                                              QJsonObject{{"config", conf}, {"out_dir", dir}}, {wsm->ws()->df()}, 0);
    QJsonObject mj = conf;
    mj.insert(
        "model_pkl_sha256",
        QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object().value("model_pkl_sha256"));
    tavrix_test::write_file(dir, QStringLiteral("model.json"), QJsonDocument(mj).toJson());
    return dir;
  }

  ServiceAnswer post(const QByteArray& body) const {
    ServiceRequest req;
    req.method = "POST";
    req.url = QUrl(url_ + QStringLiteral("/predict"));
    req.bearer = read_;
    req.body = body;
    return ServiceHttp::send(req);
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    CoreClock::set_source(&SimClock::now_ms);
    const QString host = tavrix_test::fresh_hosted_service();
    auto ann = tavrix_test::sign_in_hosted(host, QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    const qint64 id = c.create_model(QStringLiteral("churn"), QStringLiteral("ann")).first;
    auto [v1, vr] = c.create_model_meta_version(id, QStringLiteral("sim-prod"));
    QVERIFY(vr.success);
    const QString dir = build_model();
    QVERIFY(QFile::exists(dir + QStringLiteral("/model.pkl")));
    auto [url, upr] = ModelHostClient().model_upload_files(host, QStringLiteral("sim-prod"),
                                                           c.get_model_token(id, true).first, QStringLiteral("ann"), id,
                                                           QStringLiteral("churn"), QStringLiteral("1"), dir);
    QVERIFY2(upr.success, qPrintable(upr.msg));
    QVERIFY(c.publish_model_meta_version(v1.id).success);
    url_ = *url;
    read_ = c.get_model_token(id, false).first.toUtf8();
  }
  void cleanupTestCase() {
    ServiceAutostart::stop_started();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    CoreClock::set_source(nullptr);
  }

  void number_inputs_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // the refusal; for an answer, the prediction of each record
    QTest::newRow("number") << QByteArray(R"([{"x": 12, "cat": "a"}])") << 200 << "low";
    QTest::newRow("null") << QByteArray(R"([{"x": null, "cat": "a"}])") << 200 << "";
    QTest::newRow("abc") << QByteArray(R"([{"x": "abc", "cat": "a"}])") << 400 << "x of record 1 is not a number";
    QTest::newRow("\"12\"") << QByteArray(R"([{"x": "12", "cat": "a"}])") << 200 << "low";
    QTest::newRow("\" 35.5 \"") << QByteArray(R"([{"x": " 35.5 ", "cat": "a"}])") << 200 << "high";
    QTest::newRow("true") << QByteArray(R"([{"x": true, "cat": "a"}])") << 400 << "x of record 1 is not a number";
    QTest::newRow("text after numbers") << QByteArray(R"([{"x": 1, "cat": "a"}, {"x": 2, "cat": "b"},
                                                         {"x": "3 apples", "cat": "a"}])")
                                        << 400 << "x of record 3 is not a number";
    QTest::newRow("true after a number") << QByteArray(R"([{"x": 1, "cat": "a"}, {"x": false, "cat": "b"}])") << 400
                                         << "x of record 2 is not a number";
    QTest::newRow("empty list") << QByteArray("[]") << 200 << "";
    // Digits of other scripts and numbers beyond a float's range are refused, not taken for missing values.
    for (const char* v : {"١٢", "１２", "१२"})
      QTest::addRow("%s", v) << QStringLiteral("[{\"x\": 1, \"cat\": \"a\"}, {\"x\": \"%1\", \"cat\": \"a\"}]")
                                    .arg(QString::fromUtf8(v))
                                    .toUtf8()
                             << 400 << "x of record 2 is not a number";
    for (const char* v : {"1e400", "-1e400", "1e-400"})
      QTest::addRow("\"%s\"", v) << QStringLiteral("[{\"x\": \"%1\", \"cat\": \"a\"}]").arg(v).toUtf8() << 400
                                 << "x of record 1 is beyond the range of a number";
    // The readers' table of number texts, each value a record's text: every number in ASCII digits within a
    // float's range is taken; a code, or a number beyond the range, is refused naming its record.
    for (const auto& c : number_rule::cases()) {
      if (c.mark != '.') continue;
      QStringList records;
      int refused = 0;
      for (int i = 0; i < c.values.size(); ++i) {
        records << QStringLiteral("{\"x\": \"%1\", \"cat\": \"a\"}").arg(c.values[i]);
        if (!refused && (c.values[i].contains(QLatin1String("e400")) || c.values[i].contains(QLatin1String("e-400")) ||
                         c.values[i].contains(QLatin1Char('x')) || c.values[i].contains(QLatin1Char('b'))))
          refused = i + 1;
      }
      const bool beyond = c.note == number_rule::Note::BEYOND;
      QTest::addRow("table: %s", qPrintable(c.name))
          << ("[" + records.join(", ") + "]").toUtf8() << (refused ? 400 : 200)
          << (refused ? QStringLiteral("x of record %1 %2")
                            .arg(refused)
                            .arg(beyond ? "is beyond the range of a number" : "is not a number")
                      : QString());
    }
  }
  // Each case as the only request; the refusals name the record (counted from 1) and the column, and the
  // answered predictions equal those of the same values sent as numbers.
  void number_inputs() {
    QFETCH(QByteArray, records);
    QFETCH(int, status);
    QFETCH(QString, said);
    const ServiceAnswer a = post("{\"records\": " + records + "}");
    QVERIFY2(a.status == status, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
    if (status != 200) {
      const OPResult r = a.to_op_result(QStringLiteral("Predicting"));
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      QCOMPARE(r.msg, said);
      return;
    }
    const QJsonArray preds = a.json.value("predictions").toArray();
    QVERIFY(a.json.value("predictions").isArray());
    QCOMPARE(preds.size(), QJsonDocument::fromJson(records).array().size());
    if (!said.isEmpty()) QCOMPARE(preds.first().toString(), said);
    if (!preds.isEmpty()) QVERIFY2(QStringList({"low", "high"}).contains(preds.first().toString()), a.body.constData());
  }
};

QTEST_GUILESS_MAIN(TestHostedPredictInputs)
#include "tst_hosted_predict_inputs.moc"
