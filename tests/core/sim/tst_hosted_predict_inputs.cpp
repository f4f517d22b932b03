// The hosted model service's prediction checks the records it is sent: a number input takes a number, a missing
// value or a text that reads as a number, and refuses anything else naming the record and the column.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>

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

  QString host_;
  QMap<QString, QPair<QString, QByteArray>> models_;  // name -> address and read token
  QString amount_model_;                              // the folder of the amt-linear model

  // A model built on the rows of the CSV as a worker builds it: the date formats the file was read with go
  // with it.
  static QString build_model(const QByteArray& csv, const QString& type, const QString& target, const QString& algo) {
    const QString file = tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("rows")), "rows.csv", csv);
    const QString dir = tavrix_test::temp_dir(QStringLiteral("built"));
    ModelConfigInit init;
    init.model_name = QStringLiteral("churn");
    init.problem_type = type;
    init.target = target;
    init.limit_to_models = algo;
    const QJsonObject conf = QJsonDocument::fromJson(ModelConfig(init).to_json().toUtf8()).object();
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    if (!wsm->load(std::make_shared<LocalFileConnConf>(file)).success) return {};
    QJsonObject args{{"config", conf}, {"out_dir", dir}};
    if (const auto reads = wsm->ws()->step_reads(); !reads.isEmpty() && reads.first())
      args.insert("time_formats",
                  QJsonObject{{"date", reads.first()->formats.date}, {"timestamp", reads.first()->formats.timestamp}});
    const BridgeResult br = PythonBridge::run(QStringLiteral("model_build"), args, {wsm->ws()->df()}, 0);
    QJsonObject mj = conf;
    mj.insert(
        "model_pkl_sha256",
        QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object().value("model_pkl_sha256"));
    tavrix_test::write_file(dir, QStringLiteral("model.json"), QJsonDocument(mj).toJson());
    return dir;
  }
  // A logistic regression of label on x (a number) and cat (a text).
  static QByteArray churn_rows() {
    QByteArray csv = "x,cat,label\n";
    for (int i = 0; i < 40; ++i)
      csv += QStringLiteral("%1,%2,%3\n").arg(i).arg(i % 3 ? "a" : "b").arg(i < 20 ? "low" : "high").toUtf8();
    return csv;
  }
  // y of bmi (a number).
  static QByteArray bmi_rows() {
    QByteArray csv = "bmi,y\n";
    for (int i = 0; i < 40; ++i) csv += QStringLiteral("%1,%2\n").arg(18 + i * 0.5).arg(100 + i * 3 + i % 4).toUtf8();
    return csv;
  }
  // y of flag (true/false) and day (a day-first date, dd/mm/yyyy): ten times the day of the month, plus the
  // month, plus 100 where flag is true.
  static QByteArray flag_day_rows() {
    QByteArray csv = "flag,day,y\n";
    const QDate first(2023, 1, 1);
    for (int i = 0; i < 90; ++i) {
      const QDate d = first.addDays(i * 3);
      const bool flag = i % 2;
      csv += QStringLiteral("%1,%2,%3\n")
                 .arg(flag ? "True" : "False", d.toString(QStringLiteral("dd/MM/yyyy")))
                 .arg(10 * d.day() + d.month() + (flag ? 100 : 0))
                 .toUtf8();
    }
    return csv;
  }

  // y of amt, an exact decimal of 18 whole digits (DECIMAL(20,2)), where a step of one in amt moves y by 0.01:
  // the doubles next to each other there lie 128 apart.
  static QByteArray amount_rows() {
    QByteArray csv = "amt,y\n";
    for (int i = 0; i < 40; ++i)
      csv += QStringLiteral("9999999999999%1.%2,%3\n")
                 .arg(10000 + i * 1000)
                 .arg(i * 7 % 100, 2, 10, QLatin1Char('0'))
                 .arg(i * 10 + i % 3)
                 .toUtf8();
    return csv;
  }

  void publish(const QString& name, const QString& dir) {
    auto ann = tavrix_test::sign_in_hosted(host_, QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    const qint64 id = c.create_model(name, QStringLiteral("ann")).first;
    auto [v1, vr] = c.create_model_meta_version(id, QStringLiteral("sim-prod"));
    QVERIFY(vr.success);
    QVERIFY(QFile::exists(dir + QStringLiteral("/model.pkl")));
    auto [url, upr] =
        ModelHostClient().model_upload_files(host_, QStringLiteral("sim-prod"), c.get_model_token(id, true).first,
                                             QStringLiteral("ann"), id, name, QStringLiteral("1"), dir);
    QVERIFY2(upr.success, qPrintable(upr.msg));
    QVERIFY(c.publish_model_meta_version(v1.id).success);
    models_.insert(name, {*url, c.get_model_token(id, false).first.toUtf8()});
  }

  ServiceAnswer post(const QByteArray& body, const QString& model = QStringLiteral("churn")) const {
    ServiceRequest req;
    req.method = "POST";
    req.url = QUrl(models_.value(model).first + QStringLiteral("/predict"));
    req.bearer = models_.value(model).second;
    req.body = body;
    return ServiceHttp::send(req);
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    CoreClock::set_source(&SimClock::now_ms);
    host_ = tavrix_test::fresh_hosted_service();
    publish(QStringLiteral("churn"),
            build_model(churn_rows(), QStringLiteral("classification"), QStringLiteral("label"), QStringLiteral("lr")));
    publish(QStringLiteral("bmi-linear"),
            build_model(bmi_rows(), QStringLiteral("regression"), QStringLiteral("y"), QStringLiteral("lr")));
    publish(QStringLiteral("bmi-tree"),
            build_model(bmi_rows(), QStringLiteral("regression"), QStringLiteral("y"), QStringLiteral("dt")));
    publish(QStringLiteral("flag-day"),
            build_model(flag_day_rows(), QStringLiteral("regression"), QStringLiteral("y"), QStringLiteral("lr")));
    amount_model_ = build_model(amount_rows(), QStringLiteral("regression"), QStringLiteral("y"), QStringLiteral("lr"));
    publish(QStringLiteral("amt-linear"), amount_model_);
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

  void huge_numbers_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("bmi");  // the record's value as JSON
    QTest::addColumn<QString>("said");
    const QString beyond_model = QStringLiteral(
        "bmi of record 2 is beyond the range of a number a model takes "
        "(3.4e38 either way)");
    const QString beyond = QStringLiteral("bmi of record 2 is beyond the range of a number");
    for (const char* model : {"bmi-linear", "bmi-tree"}) {
      QTest::addRow("%s: 1e308", model) << model << QByteArray("1e308") << beyond_model;
      QTest::addRow("%s: \"1e308\"", model) << model << QByteArray("\"1e308\"") << beyond_model;
      QTest::addRow("%s: -1e308", model) << model << QByteArray("-1e308") << beyond_model;
      QTest::addRow("%s: largest double", model) << model << QByteArray("1.7976931348623157e308") << beyond_model;
      QTest::addRow("%s: 1e39", model) << model << QByteArray("1e39") << beyond_model;
      QTest::addRow("%s: JSON number 1e400", model) << model << QByteArray("1e400") << beyond;
      QTest::addRow("%s: JSON number -1e400", model) << model << QByteArray("-1e400") << beyond;
      QTest::addRow("%s: 3e38", model) << model << QByteArray("3e38") << QString();
      QTest::addRow("%s: 25", model) << model << QByteArray("25") << QString();
    }
  }
  // A number past what a model computes in is refused naming the record and the column, as JSON number or
  // text, for a linear model (whose output would be infinite) and a tree (which reads 32-bit floats); one
  // within it gets a finite prediction. Never a null in a 200.
  void huge_numbers() {
    QFETCH(QString, model);
    QFETCH(QByteArray, bmi);
    QFETCH(QString, said);
    const ServiceAnswer a = post(R"({"records": [{"bmi": 20}, {"bmi": )" + bmi + "}]}", model);
    if (!said.isEmpty()) {
      QVERIFY2(a.status == 400, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
      const OPResult r = a.to_op_result(QStringLiteral("Predicting"));
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      QCOMPARE(r.msg, said);
      return;
    }
    QVERIFY2(a.status == 200, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
    const QJsonArray preds = a.json.value("predictions").toArray();
    QCOMPARE(preds.size(), 2);
    for (const QJsonValue& v : preds) QVERIFY2(v.isDouble() && std::isfinite(v.toDouble()), a.body.constData());
  }

  void true_false_and_dates_data() {
    QTest::addColumn<QByteArray>("flag");  // as JSON
    QTest::addColumn<QByteArray>("day");
    QTest::addColumn<QByteArray>("same_as");  // the record (flag, day) whose prediction it equals; "" refused
    QTest::addColumn<QString>("said");
    const QByteArray t = R"(true, "day": "2023-05-06")", f = R"(false, "day": "2023-05-06")";
    const QString not_bool = QStringLiteral("flag of record 1 is not true or false");
    const QString not_date = QStringLiteral("day of record 1 is not a date (as 31/12/2023 or 2023-12-31)");
    QTest::newRow("\"true\"") << QByteArray(R"("true")") << QByteArray(R"("2023-05-06")") << t << QString();
    QTest::newRow("\"True\"") << QByteArray(R"("True")") << QByteArray(R"("2023-05-06")") << t << QString();
    QTest::newRow("\"yes\"") << QByteArray(R"("yes")") << QByteArray(R"("2023-05-06")") << t << QString();
    QTest::newRow("\" FALSE \"") << QByteArray(R"(" FALSE ")") << QByteArray(R"("2023-05-06")") << f << QString();
    QTest::newRow("\"n\"") << QByteArray(R"("n")") << QByteArray(R"("2023-05-06")") << f << QString();
    QTest::newRow("1") << QByteArray("1") << QByteArray(R"("2023-05-06")") << t << QString();
    QTest::newRow("\"maybe\"") << QByteArray(R"("maybe")") << QByteArray(R"("2023-05-06")") << QByteArray() << not_bool;
    QTest::newRow("2") << QByteArray("2") << QByteArray(R"("2023-05-06")") << QByteArray() << not_bool;
    QTest::newRow("\"\"") << QByteArray(R"("")") << QByteArray(R"("2023-05-06")") << QByteArray() << not_bool;
    // The model's file held day-first dates: a date text is read day-first, as the worksheet read it.
    QTest::newRow("day-first 06/05/2023") << QByteArray("true") << QByteArray(R"("06/05/2023")") << t << QString();
    QTest::newRow("day-first 31/05/2023") << QByteArray("true") << QByteArray(R"("31/05/2023")")
                                          << QByteArray(R"(true, "day": "2023-05-31")") << QString();
    QTest::newRow("ISO with a time") << QByteArray("true") << QByteArray(R"("2023-05-06 00:00:00")") << t << QString();
    QTest::newRow("month-first 05/31/2023")
        << QByteArray("true") << QByteArray(R"("05/31/2023")") << QByteArray() << not_date;
    QTest::newRow("\"not a date\"") << QByteArray("true") << QByteArray(R"("not a date")") << QByteArray() << not_date;
    QTest::newRow("\"n/a\"") << QByteArray("true") << QByteArray(R"("n/a")") << QByteArray() << not_date;
    QTest::newRow("12") << QByteArray("true") << QByteArray("12") << QByteArray() << not_date;
    QTest::newRow("true for a date") << QByteArray("true") << QByteArray("true") << QByteArray() << not_date;
  }
  // True/false and date inputs read each text as the worksheet reads it ("yes" is true, a date day-first as the
  // model's file held them) and refuse what does not fit, naming the record and the column, as a number input
  // refuses "abc".
  void true_false_and_dates() {
    QFETCH(QByteArray, flag);
    QFETCH(QByteArray, day);
    QFETCH(QByteArray, same_as);
    QFETCH(QString, said);
    const ServiceAnswer a =
        post(R"({"records": [{"flag": )" + flag + R"(, "day": )" + day + "}]}", QStringLiteral("flag-day"));
    if (same_as.isEmpty()) {
      QVERIFY2(a.status == 400, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
      QCOMPARE(a.to_op_result(QStringLiteral("Predicting")).msg, said);
      return;
    }
    QVERIFY2(a.status == 200, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
    const ServiceAnswer b = post(R"({"records": [{"flag": )" + same_as + "}]}", QStringLiteral("flag-day"));
    QVERIFY2(b.status == 200, b.body.constData());
    const double got = a.json.value("predictions").toArray().first().toDouble();
    QCOMPARE(got, b.json.value("predictions").toArray().first().toDouble());
    // The prediction follows the day and the flag: about 10 * day + month + 100 * flag.
    const bool is_true = same_as.startsWith("true");
    const int dom = same_as.contains("05-31") ? 31 : 6;
    QVERIFY2(std::abs(got - (10 * dom + 5 + (is_true ? 100 : 0))) < 25, qPrintable(QString::number(got)));
  }

  void decimal_digits_read_as_the_sheet_reads_them_data() {
    QTest::addColumn<QString>("amt");
    QTest::newRow("18 whole digits") << "999999999999999999.99";
    QTest::newRow("between two doubles") << "999999999999950064.01";
    QTest::newRow("halfway between two doubles") << "999999999999950144.00";
    QTest::newRow("within the rows") << "999999999999925000.50";
    QTest::newRow("below one") << "-0.50";
  }
  // An exact decimal sent as a JSON number of its every digit (as the Predict API step sends it) gets the
  // prediction the sheet's own prediction of that row gives: the service reads the double nearest it, as the
  // sheet gives a model.
  void decimal_digits_read_as_the_sheet_reads_them() {
    QFETCH(QString, amt);
    const QString file = tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("amounts")), "amounts.csv",
                                                 ("amt\n" + amt + "\n123456789012345678.25\n").toUtf8());
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(file)).success);
    QCOMPARE(wsm->ws()->df()->value_type_name(0), QStringLiteral("decimal"));
    QFile conf(amount_model_ + "/model.json");
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QString sha = QJsonDocument::fromJson(conf.readAll()).object().value("model_pkl_sha256").toString();
    const QJsonObject args{{"model_path", amount_model_ + "/model.pkl"}, {"sha256", sha}, {"columns", QJsonArray()}};
    const BridgeResult sheet = PythonBridge::run(QStringLiteral("model_predict"), args, {wsm->ws()->df()});
    QVERIFY(!sheet.frames.empty());
    const DataFrame& out = *sheet.frames.front();
    const double expected = out.iat(0, out.column_index(QStringLiteral("prediction"))).toDouble();
    const ServiceAnswer a = post(R"({"records": [{"amt": )" + amt.toUtf8() + "}]}", QStringLiteral("amt-linear"));
    QVERIFY2(a.status == 200, qPrintable(QString::number(a.status) + " " + QString::fromUtf8(a.body)));
    QCOMPARE(a.json.value("predictions").toArray().first().toDouble(), expected);
    // The next double up gives another prediction: the digits decide it.
    const double next = std::nextafter(amt.toDouble(), 2e18);
    const ServiceAnswer b =
        post(R"({"records": [{"amt": )" + QByteArray::number(next, 'g', 17) + "}]}", QStringLiteral("amt-linear"));
    if (std::abs(next) > 1e17) QVERIFY(b.json.value("predictions").toArray().first().toDouble() != expected);
  }
};

QTEST_GUILESS_MAIN(TestHostedPredictInputs)
#include "tst_hosted_predict_inputs.moc"
