// The watch that follows a model build: the model commands on a fake worksheet host, each check started by the
// watch's timer once the core's clock is at its time, each answer set by the test (or, for a worker that is gone,
// by the job itself) and handed back through the host's callback.
#include <QMessageBox>
#include <QtTest>

#include "foundation/app_def.h"
#include "support/box_recorder.h"
#include "support/fake_ws_feature_host.h"
#include "support/moved_clock.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/core_def.h"
#include "worksheet/create_and_check_model_thread.h"
#include "worksheet/model_build_watch.h"
#include "worksheet/ws_model_commands.h"

using namespace tavrixcore;
using tavrix_test::FakeWSFeatureHost;

struct WSTabModelTestAccess {
  static void start_build(WSModelCommands& models, const std::shared_ptr<ModelConfig>& config) {
    models._start_model_build(config);
  }
  static void abort(WSModelCommands& models) { models._start_model_abort(); }
};

class TestModelBuildWatch : public QObject {
  Q_OBJECT
  MovedClock clock_;
  tavrix_test::BoxRecorder boxes_{QMessageBox::Ok};
  std::unique_ptr<FakeWSFeatureHost> host_;
  std::unique_ptr<WSModelCommands> models_;

  ModelBuildWatch& watch() { return models_->build_watch; }
  CreateAndCheckModelThread* job(qsizetype i) const { return static_cast<CreateAndCheckModelThread*>(host_->jobs[i]); }
  // The checks sent so far (the start and aborts are no checks).
  int checks() const {
    int n = 0;
    for (qsizetype i = 0; i < host_->jobs.size(); ++i) n += job(i)->status_check && !job(i)->abort ? 1 : 0;
    return n;
  }
  // Job i's result handed back as the tab's runner does.
  void hand_back(qsizetype i) { host_->job_ends[i](host_->jobs[i]); }
  // Job i answers that the build runs, with the log it brought and where that ended.
  void answer_running(qsizetype i, double percent, const QString& log = {}, qint64 log_end = 0) {
    CreateAndCheckModelThread* j = job(i);
    auto config = std::make_shared<ModelConfig>(*j->model_config);
    config->state = QStringLiteral("running");
    config->percent_complete = percent;
    j->model_config = config;
    j->op_result = OPResult::ok();
    j->build_log = log;
    if (log_end > 0) j->last_reported_log_byte = log_end;
    hand_back(i);
  }
  // The core's clock at the next check's time: the checks sent by then, once a new one went (expected) or a few
  // ticks of the watch's timer passed (not expected).
  int clock_at_check(bool expected = true) {
    const int before = checks();
    clock_.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
    if (!expected)
      QTest::qWait(4 * ModelBuildWatch::TICK_MSEC);
    else if (!QTest::qWaitFor([&] { return checks() > before; }, 5000))
      qWarning("no check started");
    return checks();
  }
  // A build whose start the worker answered (with the log's first two bytes): it runs, and its first check is
  // due. False when the start went otherwise.
  bool started_build() {
    ModelConfigInit init;
    init.model_name = QStringLiteral("Shop");
    init.problem_type = QStringLiteral("classification");
    WSTabModelTestAccess::start_build(*models_, std::make_shared<ModelConfig>(init));
    if (host_->jobs.size() != 1 || job(0)->status_check) return false;
    answer_running(0, 0, QStringLiteral("a\n"), 2);
    return models_->building_model;
  }

 private slots:
  void init() {
    boxes_.clear();
    host_ = std::make_unique<FakeWSFeatureHost>();
    models_ = std::make_unique<WSModelCommands>(*host_);
    host_->models = models_.get();
  }
  void cleanup() {
    models_.reset();
    host_.reset();
  }

  // Each time on the core's clock starts exactly one check, none while one is in flight; each asks the log from
  // where the last answer left it, and the log adds up. Real time alone starts none.
  void one_check_for_each_time_on_the_clock() {
    QVERIFY(started_build());
    QCOMPARE(host_->progress, std::optional<int>(3));
    QVERIFY(host_->progress_shown);
    QVERIFY(!host_->ready);
    QVERIFY(host_->enabled_actions.value(QStringLiteral("model")));
    QVERIFY(watch().check_is_due_later());
    QTest::qWait(4 * ModelBuildWatch::TICK_MSEC);
    QCOMPARE(checks(), 0);
    QCOMPARE(clock_at_check(), 1);
    QVERIFY(watch().check_in_flight());
    QCOMPARE(job(1)->last_reported_log_byte, qint64(2));
    QCOMPARE(job(1)->build_generation, watch().generation);
    // The clock runs on while the check is under way: no second one.
    for (int i = 0; i < 3; ++i) QCOMPARE(clock_at_check(false), 1);
    answer_running(1, 40, QStringLiteral("bc\n"), 5);
    QCOMPARE(host_->progress, std::optional<int>(40));
    QCOMPARE(checks(), 1);
    QCOMPARE(clock_at_check(), 2);
    QCOMPARE(job(2)->last_reported_log_byte, qint64(5));
    // A tolerated web-socket failure brings no log: the next check asks from the same byte.
    job(2)->op_result = OPResult::fail(QStringLiteral("socket closed"), {}, OPResultErrorCode::WEBS_ERROR);
    hand_back(2);
    QCOMPARE(watch().webs_errors, 1);
    QCOMPARE(clock_at_check(), 3);
    QCOMPARE(job(3)->last_reported_log_byte, qint64(5));
    QCOMPARE(watch().build_log, QStringLiteral("a\nbc\n"));
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));
  }

  // A check that finds the worksheet's worker gone ends the watch: the message names the worker, the build is
  // over, the tab is free and its heartbeat runs; no further check goes, however far the clock is moved on.
  void a_check_finding_the_worker_gone_ends_the_watch() {
    CloudNodeData data;
    data.instance_id = QStringLiteral("i-gone");
    data.name = QStringLiteral("w-gone");
    host_->worker = std::make_shared<CloudNode>(data);  // listed nowhere
    host_->manager = WorksheetManager::create(host_->worker);
    host_->heart_beat = false;
    QVERIFY(started_build());
    QCOMPARE(clock_at_check(), 1);
    job(1)->start();
    QVERIFY(job(1)->wait(10000));
    QVERIFY(!job(1)->node_is_active);
    hand_back(1);
    QCOMPARE(boxes_.texts().size(), 1);
    QVERIFY2(boxes_.texts().first().contains(CreateAndCheckModelThread::inactive_message(QStringLiteral("w-gone"))),
             qPrintable(boxes_.texts().first()));
    QVERIFY(!models_->building_model);
    QVERIFY(!host_->progress_shown);
    QVERIFY(host_->ready);
    QVERIFY(host_->heart_beat);
    QVERIFY(!watch().check_is_due_later());
    for (int i = 0; i < 3; ++i) QCOMPARE(clock_at_check(false), 1);
  }

  // An abort that ends the build makes the answer of the check in flight stale: it shows nothing and starts
  // nothing, and it does not let a second check of the next build go beside that build's own.
  void an_abort_makes_the_check_in_flight_stale() {
    QVERIFY(started_build());
    QCOMPARE(clock_at_check(), 1);
    WSTabModelTestAccess::abort(*models_);
    QCOMPARE(host_->jobs.size(), 3);
    QVERIFY(job(2)->abort);
    auto aborted = std::make_shared<ModelConfig>(*job(2)->model_config);
    aborted->state = CoreDef::MODEL_STATE_ABORTED;
    job(2)->model_config = aborted;
    job(2)->op_result = OPResult::ok();
    hand_back(2);
    QCOMPARE(boxes_.texts(), QStringList{QStringLiteral("Model build aborted")});
    QVERIFY(!models_->building_model);
    QVERIFY(host_->ready);
    QVERIFY(!host_->progress_shown);
    // The next build starts and its first check goes out.
    WSTabModelTestAccess::start_build(*models_, std::make_shared<ModelConfig>());
    QCOMPARE(host_->jobs.size(), 4);
    answer_running(3, 10);
    QCOMPARE(clock_at_check(), 2);
    // The aborted build's check answers late: nothing changes, and no other check starts meanwhile.
    answer_running(1, 90);
    QCOMPARE(host_->progress, std::optional<int>(10));
    QCOMPARE(boxes_.texts().size(), 1);
    QVERIFY(watch().check_in_flight());
    for (int i = 0; i < 3; ++i) QCOMPARE(clock_at_check(false), 2);
  }

  // An abort the worker refuses leaves the build followed: its checks go on.
  void a_refused_abort_keeps_the_checks() {
    QVERIFY(started_build());
    WSTabModelTestAccess::abort(*models_);
    QCOMPARE(host_->jobs.size(), 2);
    job(1)->op_result = OPResult::fail(QStringLiteral("the worker is busy"), {}, OPResultErrorCode::BUSY);
    hand_back(1);
    QCOMPARE(boxes_.texts().size(), 1);
    QVERIFY(models_->building_model);
    QCOMPARE(clock_at_check(), 1);
  }

  // A tab closed while a check is due sends none.
  void a_closed_tab_sends_no_check() {
    QVERIFY(started_build());
    host_->closed = true;
    for (int i = 0; i < 3; ++i) QCOMPARE(clock_at_check(false), 0);
    QVERIFY(!watch().check_is_due_later());
  }
};

QTEST_MAIN(TestModelBuildWatch)
#include "tst_model_build_watch.moc"
