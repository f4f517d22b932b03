#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/worker_fixture.h"
#include "foundation/app_def.h"
#include "support/moved_clock.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/create_and_check_model_thread.h"
#include "worksheet/register_model_thread.h"

using namespace tavrixcore;

namespace {

void write_csv(const QString& home) {
  QDir().mkpath(home);
  QFile f(home + QStringLiteral("/shop.csv"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("price,kind,bought\n");
  for (int i = 0; i < 400; ++i)
    f.write(QStringLiteral("%1,%2,%3\n")
                .arg(i % 29 == 0 ? QString() : QString::number(i % 50))
                .arg(i % 3 == 0 ? "book" : "toy")
                .arg(i % 50 > 20 ? "yes" : "no")
                .toUtf8());
}

std::shared_ptr<ModelConfig> config() {
  ModelConfigInit init;
  init.model_name = QStringLiteral("Shop");
  init.target = QStringLiteral("bought");
  init.problem_type = QStringLiteral("classification");
  init.limit_to_models = QStringLiteral("lr,dt");
  init.user_name = QStringLiteral("tester");
  return std::make_shared<ModelConfig>(init);
}

}  // namespace

// The model build and registration jobs, chained as the worksheet chains them.
class TestModelJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  std::shared_ptr<CloudNode> node_;

  WorksheetManagerPtr loaded() {
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/shop.csv")));
    if (!r.success) qWarning() << r.msg << r.details;
    return wsm;
  }
  // The next check, handed the previous job's counters.
  std::unique_ptr<CreateAndCheckModelThread> next(const CreateAndCheckModelThread& prev) {
    auto job = std::make_unique<CreateAndCheckModelThread>(&owner_, prev.wsm, prev.model_config, true,
                                                           "Started building model", "Could not build model");
    job->subsequent_webs_error_count = prev.subsequent_webs_error_count;
    job->notified_user_on_start = prev.notified_user_on_start;
    job->last_reported_log_byte = prev.last_reported_log_byte;
    return job;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    node_ = ws_fixture::launch_worker();
    QVERIFY(node_);
    write_csv(ws_fixture::node_home(node_));
  }
  void cleanupTestCase() { QVERIFY(ws_fixture::stop_all_workers()); }

  void last_summary_line_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two lines") << "Preparing data\nStep 2 - Training models"
                               << "Training models";
    QTest::newRow("no separator") << "Preparing data"
                                  << "Preparing data";
    QTest::newRow("first separator only") << "a - b - c"
                                          << "b - c";
    QTest::newRow("empty") << ""
                           << "Starting to build AI model";
    QTest::newRow("ends in a line feed") << "x - y\n"
                                         << "";
  }
  void last_summary_line() {
    QFETCH(QString, summary);
    QFETCH(QString, expected);
    auto c = config();
    c->summary = summary;
    CreateAndCheckModelThread job(&owner_, nullptr, c);
    QCOMPARE(job.get_last_summary_log_msg(), expected);
  }

  // A start, checks every 2 s of the core's clock until completed (the log chunks make up build.log), then
  // registration.
  void build_checks_and_registration() {
    MovedClock clock;
    auto wsm = loaded();
    QVERIFY(wsm->ws());
    auto start = std::make_unique<CreateAndCheckModelThread>(&owner_, wsm, config(), false, "Started building model",
                                                             "Could not build model");
    QElapsedTimer t;
    t.start();
    start->start();
    QVERIFY(start->wait(30000));
    QVERIFY2(start->success(), qPrintable(start->op_result.msg));
    QVERIFY(t.elapsed() < 2000 * AppDef::CHECK_IF_MODEL_COMPLETED_SEC);  // a start does not wait
    QCOMPARE(start->model_config->state, QStringLiteral("running"));
    start->notified_user_on_start = true;
    std::unique_ptr<CreateAndCheckModelThread> prev = std::move(start);
    QString log;
    // Checks follow each other as fast as the clock is moved on: the build's own time bounds them.
    QElapsedTimer building;
    building.start();
    for (int i = 0; building.elapsed() < 60000 && prev->model_config->state != CoreDef::MODEL_STATE_COMPLETED; ++i) {
      auto job = next(*prev);
      job->start();
      // A check waits for its time on the clock, and goes once the clock is there.
      if (i == 0) QVERIFY(!job->wait(300));
      t.restart();
      while (!job->wait(50) && t.elapsed() < 30000) clock.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
      QVERIFY(job->isFinished());
      QVERIFY2(job->success(), qPrintable(job->op_result.msg));
      QVERIFY(job->node_is_active);
      QVERIFY(job->notified_user_on_start);
      log += job->build_log;
      prev = std::move(job);
    }
    QCOMPARE(prev->model_config->state, CoreDef::MODEL_STATE_COMPLETED);
    QFile bl(ws_fixture::node_home(node_) + prev->model_config->model_dir.mid(CoreDef::NODE_HOME_PATH.size()) +
             "/experiment/build.log");
    QVERIFY(bl.open(QIODevice::ReadOnly));
    QCOMPARE(log, QString::fromUtf8(bl.readAll()));

    RegisterModelThread reg(&owner_, wsm, prev->model_config, "Successfully registered model Shop to MLflow",
                            "Could not register model Shop to MLflow");
    reg.start();
    QVERIFY(reg.wait(30000));
    QVERIFY2(reg.success(), qPrintable(reg.op_result.msg));
  }

  // A worker gone between checks: a failure naming it, no request, not a web-socket error.
  void a_vanished_worker_fails_the_check() {
    auto wsm = loaded();
    auto listed = api_manager_glbl().cloud_manager().find_node_by_instance_id(node_->instance_id(), node_->region());
    QVERIFY(listed);
    listed->set_ready(false);
    CreateAndCheckModelThread job(&owner_, wsm, config(), true);
    job.start();
    QVERIFY(job.wait(30000));
    listed->set_ready(true);
    QVERIFY(!job.node_is_active);
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, CreateAndCheckModelThread::inactive_message(node_->name()));
    QVERIFY(!APIManager::is_webs_error(job.op_result));
    QCOMPARE(job.subsequent_webs_error_count, 0);
  }

  // Connection errors count on from the carried count, so the worksheet can pass its limit of 10.
  void web_socket_errors_are_carried() {
    auto wsm = loaded();
    QVERIFY(wsm->webs_client());
    // The worker process goes away on the job's request.
    QFile faults(SimEnv::root() + QStringLiteral("/faults.json"));
    QVERIFY(faults.open(QIODevice::WriteOnly | QIODevice::Truncate));
    faults.write(
        QJsonDocument(QJsonObject{{"drop_worker_after_requests", QJsonObject{{node_->instance_id(), 0}}}}).toJson());
    faults.close();
    CreateAndCheckModelThread job(&owner_, wsm, config(), false);
    job.subsequent_webs_error_count = AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED;
    job.start();
    QVERIFY(job.wait(30000));
    QVERIFY(faults.remove());
    QVERIFY(!job.success());
    QVERIFY2(APIManager::is_webs_error(job.op_result), qPrintable(to_string(job.op_result.error_code)));
    QCOMPARE(job.subsequent_webs_error_count, 11);
    QVERIFY(job.subsequent_webs_error_count > AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED);
  }
};

QTEST_MAIN(TestModelJobs)
#include "tst_model_jobs.moc"
