// The notebook a worker's build writes beside its model runs with jupyter nbconvert: it states the build's
// score and predicts rows of the worksheet as the worker's prediction step does.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>
#include <cmath>

#include "core/common/sim_worker.h"
#include "core/common/sim_worker_models.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

// 400 rows: a number with gaps (the worker fills them; the pipeline alone refuses them), a text with gaps, a
// boolean, a date; a text class and a number objective.
QByteArray people_csv() {
  // The fixed seed makes the table the same on each run, so scores and predictions can be
  // repeated.
  QRandomGenerator g(5);
  QByteArray out = "age,city,member,joined,grade,spend\n";
  const char* cities[] = {"Oslo", "Lima", "Pune", ""};
  for (int i = 0; i < 400; ++i) {
    const int age = 18 + int(g.bounded(60));
    const char* city = cities[g.bounded(4)];
    const bool member = g.bounded(2) == 1;
    // Age is blank in rows 0, 4, 8 and so on, but grade and spend are still worked out from the
    // drawn age. A member aged 50 gets "stay" and a spend of 3 * 50 + 40 = 190 plus noise below 5.
    // The first arg call fills %1 to %5 together, which leaves %6 for the number.
    out += QStringLiteral("%1,%2,%3,%4,%5,%6\n")
               .arg(i % 4 == 0 ? QString() : QString::number(age), QString::fromLatin1(city),
                    member ? QStringLiteral("true") : QStringLiteral("false"),
                    QDate(2020, 1, 1).addDays(int(g.bounded(900))).toString(Qt::ISODate),
                    age > 45 ? QStringLiteral("stay") : QStringLiteral("leave"))
               .arg(age * 3 + (member ? 40 : 0) + g.bounded(5.0), 0, 'f', 2)
               .toUtf8();
  }
  return out;
}

// 120 days from 1 January 2021, rising by 2 a day with a seven-day saw tooth on top: row 8 is 100
// + 16 + 1 = 117.
QByteArray series_csv() {
  QByteArray out = "day,sales\n";
  for (int i = 0; i < 120; ++i)
    out += QStringLiteral("%1,%2\n")
               .arg(QDate(2021, 1, 1).addDays(i).toString(Qt::ISODate))
               .arg(100 + 2 * i + i % 7)
               .toUtf8();
  return out;
}

// The text each code cell printed, in order.
QStringList printed(const QJsonObject& nb) {
  // A code cell without output adds an empty string, so the list's length is the number of code
  // cells. The notebook format allows an output's text to be one string or an array of lines, and
  // both are joined here.
  QStringList out;
  for (const QJsonValue& c : nb.value("cells").toArray()) {
    QString text;
    for (const QJsonValue& o : c.toObject().value("outputs").toArray()) {
      const QJsonValue t = o.toObject().value("text");
      if (t.isArray())
        for (const QJsonValue& line : t.toArray()) text += line.toString();
      else
        text += t.toString();
    }
    if (c.toObject().value("cell_type").toString() == QLatin1String("code")) out << text;
  }
  return out;
}

}  // namespace

// One worker serves all the data rows. A row loads its table, builds a model, runs the written
// notebook in the model's folder and then runs the worker's own prediction step to compare the
// two.
class TestWorkerModelNotebook : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker w_;

  bool upload(const QString& node_path, const QByteArray& bytes) {
    return tavrix_test::upload_to_worker(w_, node_path, bytes);
  }
  bool load(const QString& node_path) { return tavrix_test::load_on_worker(w_, node_path, "ws-n").success; }
  ModelConfigPtr build(const ModelConfigPtr& c) { return tavrix_test::build_on_worker(w_, c); }
  // The worksheet after the worker's prediction step with the model into the column col.
  std::shared_ptr<const DataFrame> predict(const ModelConfigPtr& done, const QString& col) {
    // The empty column list names no columns of its own, and the problem type is taken from the
    // finished build. Returns null when the worker refuses the step; otherwise it polls until the
    // worker is no longer busy, because the frame is fetched in a separate request afterwards.
    Step p(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                              {StepParam::NEW_COLUMN_NAME, col},
                                              {StepParam::COLUMN_LIST, QStringList()},
                                              {StepParam::MODEL_PROBLEM_TYPE, done->problem_type}});
    // A series needs a horizon: its forecast is appended as 12 rows below the 120 of the sheet,
    // which is where executes() looks for it.
    if (done->problem_type == QLatin1String("time_series")) p.step_params.insert(StepParam::MODEL_FORECAST_HORIZON, 12);
    if (!api_manager_glbl()
             .get_op_result(RunStepsRequest({p.to_dict(SecretForm::CLEAR)}, false, {}), w_.client)
             .success)
      return nullptr;
    (void)QTest::qWaitFor(
        [&] {
          auto st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), w_.client));
          return st && !st->busy;
        },
        60000);
    // The limit of 100,000 rows is far above the 400 or 132 rows expected, so the frame comes back
    // whole.
    return api_manager_glbl().get_df(w_.client, GetDFRequest(QStringLiteral("ALL"), 100000)).first;
  }

 private slots:
  void initTestCase() {
    // The check stands before the launch, so no worker is started when the notebooks could not be
    // run. A skip in initTestCase skips the data rows too.
    if (QStandardPaths::findExecutable(QStringLiteral("jupyter-nbconvert")).isEmpty())
      QSKIP("jupyter-nbconvert is not installed (Debian package jupyter-nbconvert): the notebooks are not executed");
    w_ = tavrix_test::launch_local_worker();
    QVERIFY2(w_.ok(), qPrintable(w_.error));
    QVERIFY(upload("/home/ubuntu/in/people.csv", people_csv()));
    QVERIFY(upload("/home/ubuntu/in/series.csv", series_csv()));
  }
  void cleanupTestCase() {
    w_.client.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // An empty target or limit leaves that setting unset in the configuration, while an empty metric
  // tells executes() to look for flagged rows instead of a score.
  void executes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("column");  // the prediction column
    QTest::addColumn<QString>("metric");  // as the notebook states the score; "" for none
    QTest::newRow("classification") << "classification"
                                    << "grade"
                                    << "lr"
                                    << "predicted grade"
                                    << "accuracy";
    QTest::newRow("regression") << "regression"
                                << "spend"
                                << "lr,dt"
                                << "predicted spend"
                                << "mean absolute error";
    QTest::newRow("time series") << "time_series"
                                 << "sales"
                                 << ""
                                 << "predicted sales"
                                 << "mean absolute error";
    QTest::newRow("anomaly") << "anomaly"
                             << ""
                             << ""
                             << "anomaly"
                             << "";
    QTest::newRow("clustering") << "clustering"
                                << ""
                                << "kmeans"
                                << "segment"
                                << "silhouette";
  }
  // Executed in the model's folder, the notebook prints the build's score and the predictions of its rows,
  // equal to the worker's prediction step on those rows (for a series, its forecast).
  void executes() {
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(QString, limit);
    QFETCH(QString, column);
    QFETCH(QString, metric);
    const bool series = type == QLatin1String("time_series");
    QVERIFY(load(series ? QStringLiteral("/home/ubuntu/in/series.csv") : QStringLiteral("/home/ubuntu/in/people.csv")));
    ModelConfigInit init;
    init.model_name = QStringLiteral("Notebook");
    init.problem_type = type;
    init.user_name = QStringLiteral("tester");
    if (!target.isEmpty()) init.target = target;
    if (!limit.isEmpty()) init.limit_to_models = limit;
    auto c = std::make_shared<ModelConfig>(init);
    if (series) {
      c->time_feature = QStringLiteral("day");
      c->time_frequency = QStringLiteral("D");
    }
    auto done = build(c);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    const QString dir = w_.home + done->model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    // model.json holds the score the build gave.
    const QJsonObject mj = ModelFiles::read_model_json(dir + "/model.json");
    // An anomaly model has no score, so this compares whether there is one rather than its value.
    QCOMPARE(mj.value("score").isDouble(), done->score.has_value());

    QProcess nb;
    // The notebook runs with the model's folder as its working directory, and the executed copy
    // gets a name of its own, so model.ipynb stays as the build wrote it.
    nb.setWorkingDirectory(dir);
    nb.start(QStringLiteral("jupyter-nbconvert"),
             {"--to", "notebook", "--execute", "--output", "executed.ipynb", "model.ipynb"});
    // QProcess waits 30 seconds by default; starting a kernel and running the cells is given three
    // minutes.
    QVERIFY(nb.waitForFinished(180000));
    QVERIFY2(nb.exitCode() == 0, nb.readAllStandardError().right(3000).constData());
    QFile f(dir + "/executed.ipynb");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList out = printed(QJsonDocument::fromJson(f.readAll()).object());
    // Three code cells are expected. The first prints the score and the last prints the
    // predictions; the checks below rely on those two places.
    QCOMPARE(out.size(), 3);
    if (!metric.isEmpty()) {
      // The metric's name becomes part of the pattern, so a right number under a wrong name fails.
      // The number may carry a sign or an exponent, and QCOMPARE allows the tiny relative
      // difference that printing a double can cause.
      const QRegularExpression re(QStringLiteral("Score \\(%1\\): ([-0-9.e]+)").arg(metric));
      const auto m = re.match(out.first());
      QVERIFY2(m.hasMatch(), qPrintable(out.first()));
      QVERIFY(done->score);
      QCOMPARE(m.captured(1).toDouble(), *done->score);
    } else {
      QVERIFY2(out.first().contains("rows flagged"), qPrintable(out.first()));
    }

    // The predictions the notebook printed: the last value of each row's line (for anomalies, the one before
    // the score); for a series, the forecast's lines.
    const QStringList lines = out.last().split('\n', Qt::SkipEmptyParts);
    auto df = predict(done, column);
    QVERIFY(df);
    const int pc = df->column_index(column);
    QVERIFY(pc >= 0);
    // Pairs (notebook, worker); numbers as the notebook's 6 decimals show them.
    QList<QPair<QString, QString>> pairs;
    // The number of worksheet rows before the forecast; forecast line n belongs to row 120 + n of
    // the worker's frame.
    const qint64 rows = series ? 120 : 400;
    bool forecast = false;  // past the header of the forecast frame, which follows that of the rows
    for (const QString& line : lines) {
      const QStringList words = line.split(' ', Qt::SkipEmptyParts);
      // Once the header "time forecast" has been seen the flag stays set. Numbered lines before it
      // belong to the sheet's own rows and are passed over for a series.
      forecast = forecast || words == QStringList{"time", "forecast"};
      bool numbered = false;
      const int at = words.value(0).toInt(&numbered);
      // A data line starts with its row number, which drops headers and other text; lines with
      // fewer than three words are dropped too.
      if (!numbered || words.size() < 3) continue;
      if (series) {
        // The words are the number, the date and the value: the line numbered 0 is 1 May 2021 and
        // is compared with row 120 of the worker's frame.
        if (forecast) pairs << qMakePair(words[2], df->value_text(rows + at, pc));
        continue;
      }
      // The value is counted from the end of the line, because an empty city or other blank cells
      // change how many words come before it.
      pairs << qMakePair(words.value(words.size() - (type == QLatin1String("anomaly") ? 2 : 1)),
                         df->value_text(at, pc));
    }
    // Without this count an output that parsed to no pairs would pass the loop below unchecked.
    QCOMPARE(pairs.size(), series ? 12 : 5);
    for (const auto& [shown, worker] : pairs) {
      bool num = false;
      const double w = worker.toDouble(&num);
      // The notebook shows 6 decimals, so numbers may differ by 1e-5 of their size: for 340 that
      // is 0.0034. Values that are not numbers, such as a class, must match exactly.
      if (num)
        QVERIFY2(std::abs(shown.toDouble() - w) <= 1e-5 * std::max(1.0, std::abs(w)), qPrintable(shown + " " + worker));
      else
        QCOMPARE(shown, worker);
    }
  }
};

QTEST_GUILESS_MAIN(TestWorkerModelNotebook)
#include "tst_worker_model_notebook.moc"
