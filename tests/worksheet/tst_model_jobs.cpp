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
#include "worksheet/model_build_watch.h"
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

// The model build and registration jobs, followed by a build watch as the worksheet follows them.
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
  // A request of the watched build, as the worksheet makes it from the watch.
  std::unique_ptr<CreateAndCheckModelThread> job_of(const ModelBuildWatch& watch, const WorksheetManagerPtr& wsm,
                                                    bool status_check) {
    auto job = std::make_unique<CreateAndCheckModelThread>(&owner_, wsm, watch.config, status_check,
                                                           "Started building model", "Could not build model");
    job->build_generation = watch.generation;
    job->last_reported_log_byte = watch.log_byte;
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

  // A start, then each check as the watch finds it due on the core's clock, until completed (the log chunks,
  // each asked from where the last one ended, make up build.log exactly), then registration.
  void build_checks_and_registration() {
    MovedClock clock;
    auto wsm = loaded();
    QVERIFY(wsm->ws());
    ModelBuildWatch watch;
    watch.begin(config());
    auto start = job_of(watch, wsm, false);
    QElapsedTimer t;
    t.start();
    start->start();
    QVERIFY(start->wait(30000));
    QVERIFY2(start->success(), qPrintable(start->op_result.msg));
    QVERIFY(t.elapsed() < 1000 * AppDef::CHECK_IF_MODEL_COMPLETED_SEC);  // a start does not wait
    QVERIFY(watch.take_answer(*start));
    QCOMPARE(watch.config->state, QStringLiteral("running"));
    std::unique_ptr<CreateAndCheckModelThread> check;
    int due = 0;
    connect(&watch, &ModelBuildWatch::check_due, this, [&] {
      ++due;
      check = job_of(watch, wsm, true);
    });
    // Checks follow each other as fast as the clock is moved on: the build's own time bounds them.
    QElapsedTimer building;
    building.start();
    for (int i = 0; building.elapsed() < 60000 && watch.config->state != CoreDef::MODEL_STATE_COMPLETED; ++i) {
      watch.check_later();
      // Due on the core's clock only: a while of real time is not enough.
      if (i == 0) QTest::qWait(4 * ModelBuildWatch::TICK_MSEC);
      QCOMPARE(due, i);
      clock.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
      QTRY_COMPARE_WITH_TIMEOUT(due, i + 1, 2000);
      const qint64 asked_from = watch.log_byte;
      QCOMPARE(check->last_reported_log_byte, asked_from);
      t.restart();
      check->start();
      QVERIFY(check->wait(30000));
      // A check asks at once; the waiting was the watch's.
      QVERIFY(t.elapsed() < 1000 * AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
      QVERIFY2(check->success(), qPrintable(check->op_result.msg));
      QVERIFY(check->node_is_active);
      QVERIFY(check->last_reported_log_byte >= asked_from);
      QVERIFY(watch.take_answer(*check));
      QCOMPARE(watch.log_byte, check->last_reported_log_byte);
      check.reset();
    }
    QCOMPARE(watch.config->state, CoreDef::MODEL_STATE_COMPLETED);
    QVERIFY(due > 0);
    QFile bl(ws_fixture::node_home(node_) + watch.config->model_dir.mid(CoreDef::NODE_HOME_PATH.size()) +
             "/experiment/build.log");
    QVERIFY(bl.open(QIODevice::ReadOnly));
    QCOMPARE(watch.build_log, QString::fromUtf8(bl.readAll()));

    RegisterModelThread reg(&owner_, wsm, watch.config, "Successfully registered model Shop to MLflow",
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
    ModelBuildWatch watch;
    watch.begin(config());
    watch.webs_errors = 3;
    auto job = job_of(watch, wsm, true);
    job->start();
    QVERIFY(job->wait(30000));
    listed->set_ready(true);
    QVERIFY(!job->node_is_active);
    QVERIFY(!job->success());
    QCOMPARE(job->op_result.msg, CreateAndCheckModelThread::inactive_message(node_->name()));
    QVERIFY(!APIManager::is_webs_error(job->op_result));
    // Another failure ends a run of web-socket errors.
    QVERIFY(watch.take_answer(*job));
    QCOMPARE(watch.webs_errors, 0);
  }

  // A connection error counts on in the watch, so the worksheet can pass its limit of 10; a connection lost with
  // the worker process reads as that loss, which the worksheet rebuilds at once instead.
  void web_socket_errors_count_in_the_watch() {
    auto wsm = loaded();
    QVERIFY(wsm->webs_client());
    // The worker process goes away on the job's request.
    QFile faults(SimEnv::root() + QStringLiteral("/faults.json"));
    QVERIFY(faults.open(QIODevice::WriteOnly | QIODevice::Truncate));
    faults.write(
        QJsonDocument(QJsonObject{{"drop_worker_after_requests", QJsonObject{{node_->instance_id(), 0}}}}).toJson());
    faults.close();
    ModelBuildWatch watch;
    watch.begin(config());
    watch.webs_errors = AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED;
    auto job = job_of(watch, wsm, false);
    job->start();
    QVERIFY(job->wait(30000));
    QVERIFY(faults.remove());
    QVERIFY(!job->success());
    QVERIFY2(APIManager::is_worker_process_gone(job->op_result), qPrintable(job->op_result.msgs_text()));
    QVERIFY(watch.take_answer(*job));
    QCOMPARE(watch.webs_errors, 0);
    // A connection error that is no process loss.
    watch.webs_errors = AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED;
    auto webs = job_of(watch, wsm, true);
    webs->op_result = OPResult::fail("socket closed", {}, OPResultErrorCode::WEBS_ERROR);
    QVERIFY(watch.take_answer(*webs));
    QCOMPARE(watch.webs_errors, 11);
    QVERIFY(watch.webs_errors > AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED);
  }
};

QTEST_MAIN(TestModelJobs)
#include "tst_model_jobs.moc"
