/*
 * Runs the worksheet's background jobs directly, without a tab, against one simulated
 * local-container worker shared by the test functions. A test loads its own worksheet manager on
 * that worker, starts a job, waits for it and reads the result from the job's fields or from the
 * manager. The state poll follows the step job because failures of queued steps come back through
 * the poll, and the rows are fetched after that. Other tests end the worker process or shut down
 * the running threads, to show what the jobs leave behind.
 */
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/download_files_thread.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_on_node_thread.h"

using namespace tavrixcore;

namespace {

using ws_fixture::column;
using ws_fixture::sort_step;

// The QVERIFY here returns from this helper alone, not from the calling test, so callers still
// check the job's own result after it.
template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

}  // namespace

// The worksheet jobs against a simulated local-container worker, as the worksheet tab chains them.
class TestWorkerJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  // One worker serves the whole class, so a test ends just the processes of its own worksheets and
  // leaves the node running.
  std::shared_ptr<CloudNode> node_;

  // Gives back the manager even when the load fails and logs the reason, so the failure shows in
  // the caller's first check. Each call makes a new worksheet with its own process on the worker.
  WorksheetManagerPtr loaded() {
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/people.csv")));
    if (!r.success) qWarning() << r.msg << r.details;
    return wsm;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    node_ = ws_fixture::launch_worker();
    QVERIFY(node_);
    ws_fixture::write_people_csv(ws_fixture::node_home(node_));
  }
  void cleanupTestCase() { QVERIFY(ws_fixture::stop_all_workers()); }

  void steps_state_poll_sample_and_clean_up() {
    auto wsm = loaded();
    QVERIFY(wsm->ws());
    StepOnNodeThread steps(&owner_, wsm, "Sent", "Could not run steps on Cloud Worker.");
    QVERIFY(steps.append_steps({sort_step("name")}, false, true));
    // The job still succeeds with this step in it, because its result covers handing the steps
    // over. The bad column shows up later, in the issue list of the state poll.
    QVERIFY(steps.append_steps({sort_step("no_such_column")}, false, false));
    run_job(steps);
    QVERIFY2(steps.success(), qPrintable(steps.op_result.msgs_text()));

    GetWSStateThread state(&owner_, wsm, true, steps.has_node_only_step, true, {},
                           "Could not get worksheet state from Cloud Worker");
    run_job(state);
    QVERIFY2(state.success(), qPrintable(state.op_result.msgs_text()));
    QCOMPARE(state.node_ws_is_busy, std::optional<bool>(false));
    // The two recorded steps are the load and the sort by name.
    QCOMPARE(wsm->ws()->step_list().size(), 2);     // the failing step is not recorded ...
    QCOMPARE(state.async_op_issue_list.size(), 1);  // ... and comes back as an issue
    QVERIFY(!state.async_op_issue_list.first().success);

    GetDFThread df(&owner_, wsm, true, 100, QStringLiteral("TOP"));
    run_job(df);
    QVERIFY(df.success());
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"ann", "bob", "cid"}));

    // The process id has to be read while the worksheet is still open, as the client's worker id
    // is needed to find it.
    QVERIFY(api_manager_glbl().refresh_node(node_).success);
    const auto [pid, mem] = node_->get_worker_stat(wsm->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    wsm->delete_();
    CleanUpThread clean(&owner_, wsm);
    run_job(clean);
    QVERIFY2(clean.success(), qPrintable(clean.op_result.msgs_text()));
    QVERIFY(QTest::qWaitFor([&] { return ws_fixture::gone(*pid); }, 5000));
  }

  // Quitting while a model file download is writing never cuts the file off: the writing job is not ended from
  // outside. The write here is held (a slow disk) well past the shut-down's wait for jobs, so a job without the
  // writer mark would be terminated mid-file and leave its part file behind.
  void slow_download_at_quit_leaves_the_file_whole_or_absent() {
    const QString model_dir = ws_fixture::node_home(node_) + QStringLiteral("/models/m1");
    QVERIFY(QDir().mkpath(model_dir));
    // 24 MiB, so that the download takes many writes and the delay set below is met repeatedly.
    const QByteArray bytes(24 * 1024 * 1024, 'm');
    {
      // The block closes the file, so its content is complete on disk before the download reads
      // it.
      QFile f(model_dir + QStringLiteral("/model.bin"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    auto wsm = loaded();
    QFile faults(SimEnv::root() + QStringLiteral("/faults.json"));
    QVERIFY(faults.open(QIODevice::WriteOnly | QIODevice::Truncate));
    faults.write(R"({"slow_download_writes_ms": 150})");
    // Closing flushes the text, so the simulator finds the delay when the download starts.
    faults.close();
    const QString target = tavrix_test::temp_dir(QStringLiteral("download_at_quit"));
    // The path below the base folder is kept: /home/ubuntu/models/m1/model.bin with base
    // /home/ubuntu/models becomes m1/model.bin in the target folder.
    const QString file = target + QStringLiteral("/m1/model.bin");
    // A QPointer turns null if the job is deleted during the shut-down, which the check after it
    // can then tell from a finished job.
    QPointer<DownloadFilesThread> job =
        new DownloadFilesThread(&owner_, wsm, {QStringLiteral("/home/ubuntu/models/m1")}, target,
                                QStringLiteral("/home/ubuntu/models"), true, false);
    QVERIFY(job->writes_data());
    thread_coordinator_glbl().start_thread(job, nullptr);
    // The quit comes while the file is being written.
    QVERIFY(tavrix_test::wait_until([&] { return QFile::exists(file + QStringLiteral(".tvx-part")); }, 20000));
    QElapsedTimer held;
    held.start();
    thread_coordinator_glbl().kill_running_threads();
    // Removed before the checks that may return early, so that the delay does not slow down later
    // tests.
    QVERIFY(faults.remove());
    QVERIFY2(held.elapsed() > ThreadCoordinator::SHUTDOWN_WAIT_MSEC, "the write was not held across the quit");
    QVERIFY(job && job->isFinished());
    // Both outcomes are allowed: a complete file of 24 MiB, or no file at all. A shorter file or a
    // leftover part file fails.
    if (QFile::exists(file)) QCOMPARE(QFileInfo(file).size(), qint64(bytes.size()));
    QVERIFY(!QFile::exists(file + QStringLiteral(".tvx-part")));
  }

  void the_404_repair_loads_on_a_new_worker_process() {
    auto other = loaded();
    auto wsm = loaded();
    const int old_id = wsm->webs_client()->worker_id();
    // The worker process dies on the Cloud Worker's side; this process still holds its client.
    auto [ep, er] = api_manager_glbl().cloud_manager().endpoint(node_);
    QVERIFY(er.success);
    // The kill goes over a separate control connection, so the manager under test is not told and
    // still holds a client for a dead process.
    WireConnection control(ep.control_url, ep.token);
    QVERIFY(control.open().success);
    QVERIFY(control.request("KillWorkerRequest", QJsonObject{{"worker_id", old_id}}).second.success);
    control.close();
    LoaderThread loader(&owner_, wsm, std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/people.csv")));
    run_job(loader);
    QVERIFY2(loader.success(), qPrintable(loader.op_result.msgs_text() + loader.op_result.details));
    // A different worker id shows that the loader got a new process instead of reusing the dead
    // one.
    QVERIFY(wsm->webs_client() && wsm->webs_client()->worker_id() != old_id);
    // The other worksheet on the same worker keeps its process.
    GetWSStateThread state(&owner_, other);
    run_job(state);
    QVERIFY2(state.success(), qPrintable(state.op_result.msgs_text()));
  }

  void a_worker_that_is_gone_fails_the_poll() {
    auto wsm = loaded();
    QVERIFY(api_manager_glbl().kill_worker(node_, wsm->webs_client()->worker_id()).success);
    GetWSStateThread state(&owner_, wsm);
    run_job(state);
    QVERIFY(!state.success());
    // The failure can show as a connection error or as an unknown worker, and both count as a
    // worker that is gone.
    QVERIFY(APIManager::is_webs_error(state.op_result) || state.op_result.error_code == OPResultErrorCode::NOT_FOUND);
    GetDFThread df(&owner_, wsm);
    run_job(df);
    QVERIFY(!df.success());
    // The failed fetch must leave the frame in file order, as it was loaded.
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"bob", "ann", "cid"}));  // data unchanged
  }
};

QTEST_MAIN(TestWorkerJobs)
#include "tst_worker_jobs.moc"
