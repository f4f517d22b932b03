// A model built on a worker from a file of day-first dates reads a posted date text as the file was read.
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "core/common/sim_worker_models.h"
#include "support/test_support.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"

using namespace tavrixcore;

namespace {

// y of day (dd/mm/yyyy): ten times the day of the month, plus the month.
QByteArray day_first_csv() {
  // The 90 dates are 3 days apart, from 1 January to 25 September 2023. Many have a day above 12
  // (13 January at i = 4), so the column as a whole cannot be read month first.
  QByteArray csv = "day,y\n";
  for (int i = 0; i < 90; ++i) {
    const QDate d = QDate(2023, 1, 1).addDays(i * 3);
    // The objective tells day and month apart: 6 May gives 10 * 6 + 5 = 65 and 5 June gives 10 * 5
    // + 6 = 56, so a swapped reading changes what a model learns and predicts.
    csv +=
        QStringLiteral("%1,%2\n").arg(d.toString(QStringLiteral("dd/MM/yyyy"))).arg(10 * d.day() + d.month()).toUtf8();
  }
  return csv;
}

}  // namespace

// Holds one worker for the whole run: initTestCase launches it and uploads the dates, and
// cleanupTestCase drops the client before it stops the worker.
class TestWorkerModelDates : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker w_;

 private slots:
  void initTestCase() {
    w_ = tavrix_test::launch_local_worker();
    QVERIFY2(w_.ok(), qPrintable(w_.error));
    QVERIFY(tavrix_test::upload_to_worker(w_, "/home/ubuntu/in/days.csv", day_first_csv()));
  }
  void cleanupTestCase() {
    w_.client.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // The model keeps the format the worksheet read its dates with: "06/05/2023" is the 6th of May, as
  // "2023-05-06" is, and "05/31/2023" (month first) is refused naming the record and the column.
  void posted_dates_read_as_the_file() {
    QVERIFY(tavrix_test::load_on_worker(w_, "/home/ubuntu/in/days.csv", "ws-days").success);
    ModelConfigInit init;
    init.model_name = QStringLiteral("Days");
    init.problem_type = QStringLiteral("regression");
    init.target = QStringLiteral("y");
    init.limit_to_models = QStringLiteral("lr");
    init.user_name = QStringLiteral("tester");
    auto done = tavrix_test::build_on_worker(w_, std::make_shared<ModelConfig>(init));
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + done->summary));
    // The worker answers model_dir as a path on the node. Its home prefix is cut off by length and
    // replaced by w_.home, the real folder of this local worker, so that the test can open the
    // files.
    const QString dir = w_.home + done->model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    // The prediction call is given the hash recorded in model.json along with the pickle's path.
    const QString sha = ModelFiles::read_model_json(dir + "/model.json").value("model_pkl_sha256").toString();
    // Sends the texts unparsed in a one-column frame named day, so reading them as dates is left
    // to the model. A PythonError passes through to the caller, which lets the refusal below be
    // caught.
    const auto predict = [&](const QStringList& days) {
      Column c(QStringLiteral("day"), DType::OBJECT);
      for (const QString& d : days) c.append_text(d);
      std::vector<Column> cols;
      cols.push_back(std::move(c));
      return PythonBridge::run(QStringLiteral("model_predict"),
                               QJsonObject{{"model_path", dir + "/model.pkl"},
                                           {"sha256", sha},
                                           {"columns", QJsonArray()},
                                           {"checked_numbers", true}},
                               {DataFrame::from_columns(std::move(cols))});
    };
    BridgeResult br;
    try {
      br = predict({"06/05/2023", "2023-05-06", "2023-06-05"});
    } catch (const PythonError& e) {
      QFAIL(qPrintable(e.message()));
    }
    QVERIFY(!br.frames.empty());
    // Rows 0 and 1 are 6 May in two notations and must predict alike. Row 2 is 5 June, the same
    // digits swapped; its different value rules out a model that answers a constant.
    const DataFrame& out = *br.frames.front();
    QCOMPARE(out.value_text(0, 0), out.value_text(1, 0));
    QVERIFY(out.value_text(0, 0) != out.value_text(2, 0));
    try {
      // The readable date comes first, so the refused one is record 2, counted from one.
      predict({"2023-05-06", "05/31/2023"});
      QFAIL("a month-first date was taken");
    } catch (const PythonError& e) {
      QCOMPARE(e.message(), QStringLiteral("day of record 2 is not a date (as 31/12/2023 or 2023-12-31)"));
    }
  }
};

QTEST_GUILESS_MAIN(TestWorkerModelDates)
#include "tst_worker_model_dates.moc"
