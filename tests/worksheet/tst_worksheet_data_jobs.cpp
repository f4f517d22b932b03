#include <QtTest>

#include <memory>

#include "common/ws_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/col_stats_thread.h"
#include "worksheet/step_thread.h"

using namespace tavrixcore;

namespace {

template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

WorksheetManagerPtr load_csv(const QString& path) {
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

}  // namespace

class TestWorksheetDataJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  QString dir_;
  QString people_csv_;
  QString numbers_csv_;

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("data_jobs");
    people_csv_ = ws_fixture::write_people_csv(dir_);
    QByteArray numbers = "n,half\n";
    for (int i = 0; i < 20000; ++i) numbers += QByteArray::number(i) + "," + QByteArray::number(i / 2.0) + "\n";
    numbers_csv_ = tavrix_test::write_file(dir_, "numbers.csv", numbers);
  }

  void col_stats_of_a_numeric_column() {
    auto wsm = load_csv(people_csv_);
    ColStatsThread job(&owner_, wsm, "age");
    QVERIFY(!job.col_stats);
    run_job(job);
    QVERIFY(job.success());
    QVERIFY(job.col_stats);
    QCOMPARE(job.col_stats->col_name, QString("age"));
    QCOMPARE(job.col_stats->stats.value("count"), 3.0);
    QCOMPARE(job.col_stats->stats.value("max"), 40.0);
    QCOMPARE(job.col_stats->bin_edges.size(), job.col_stats->hist_values.size() + 1);
  }

  void col_stats_failures_end_quietly_data() {
    QTest::addColumn<QString>("col_name");
    QTest::addColumn<bool>("closed");
    QTest::newRow("missing column") << "nope" << false;
    QTest::newRow("text column") << "name" << false;
    QTest::newRow("closed worksheet") << "age" << true;
  }

  void col_stats_failures_end_quietly() {
    QFETCH(QString, col_name);
    QFETCH(bool, closed);
    auto wsm = load_csv(people_csv_);
    if (closed) wsm->delete_();
    ColStatsThread job(&owner_, wsm, col_name, "Stats done", "Stats failed");
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(job.op_result.msg, QString("Stats done"));
    QVERIFY(!job.col_stats);
  }

  void col_stats_while_a_step_replaces_the_data() {
    auto wsm = load_csv(numbers_csv_);
    for (int round = 0; round < 6; ++round) {
      ColStatsThread stats(&owner_, wsm, "half");
      StepThread step(&owner_, wsm, {ws_fixture::sort_step("n", round % 2 == 1)});
      stats.start();
      step.start();
      QVERIFY(stats.wait(30000));
      QVERIFY(step.wait(30000));
      QVERIFY(stats.success());
      QVERIFY(step.op_result_list && step.op_result_list->first().success);
      QVERIFY(stats.col_stats);
      // Either version of the data: the same rows, never a mix or a partial read.
      QCOMPARE(stats.col_stats->stats.value("count"), 20000.0);
      QCOMPARE(stats.col_stats->stats.value("max"), 9999.5);
    }
  }

  void col_stats_while_the_worksheet_closes() {
    auto wsm = load_csv(numbers_csv_);
    ColStatsThread stats(&owner_, wsm, "n");
    stats.start();
    wsm->delete_();
    QVERIFY(stats.wait(30000));
    QVERIFY(stats.success());
    if (stats.col_stats) QCOMPARE(stats.col_stats->stats.value("count"), 20000.0);
  }
};

QTEST_MAIN(TestWorksheetDataJobs)
#include "tst_worksheet_data_jobs.moc"
