// The workflow files deployment: the job's local and worker paths against fake core calls (one worker end after
// a start, none after a failed start, one destination both ways), the deployer's messages, and a local folder
// deployed to the simulated hosted service whose DAG list then names it.
#include <QtTest>
#include <QtWidgets>

#include "deploy/deploy_workflow_files_thread.h"
#include "deploy/workflow_files_deployer.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_k8s/airflow_api_client.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// How the faked request ends: a returned success, a returned failure or a thrown OperationError.
// The data table carries it as an int, which worker_path casts back.
enum class Answer { OK, FAIL, THROW };

// Notes each call as one line, its name joined by '|' to the arguments the tests check, and
// answers from the fields below. Comparing one list therefore shows which calls ran, in what order
// and with what. A call is noted before it answers or throws, so one that throws is still in the
// list.
class FakeCalls : public WorkflowDeployCalls {
 public:
  OPResult deploy_flow(const QString& key, const QString& destination, const QString& dir) override {
    calls << QStringList{"deploy_flow", key, destination, dir}.join('|');
    return deploy_answer;
  }
  // Hands back no client and the number 42, also when the start fails. get_op_result ignores the
  // client, so none is needed, and 42 turning up again in 'kill_worker|42' shows that the job
  // ended the very worker it was given.
  std::tuple<std::shared_ptr<WebsClient>, int, OPResult> create_worker(const std::shared_ptr<CloudNode>&) override {
    calls << "create_worker";
    return {nullptr, 42, create_answer};
  }
  OPResult get_op_result(const DeployWorkflowRequest& r, const std::shared_ptr<WebsClient>&) override {
    calls << QStringList{"get_op_result", r.workflow_service_key, r.destination_dir_path, r.files_dir_path}.join('|');
    if (request_answer == Answer::THROW) throw OperationError(OPResult::fail(QStringLiteral("worker went away")));
    return request_answer == Answer::OK ? OPResult::ok() : OPResult::fail(QStringLiteral("no such folder"));
  }
  OPResult kill_worker(const std::shared_ptr<CloudNode>&, int worker_id) override {
    calls << QStringLiteral("kill_worker|%1").arg(worker_id);
    if (kill_throws) throw OperationError(OPResult::fail(QStringLiteral("kill failed")));
    return OPResult::ok();
  }

  QStringList calls;
  OPResult deploy_answer = OPResult::ok();
  OPResult create_answer = OPResult::ok();
  Answer request_answer = Answer::OK;
  bool kill_throws = false;
};

// The user given here begins the destination: 'analyst' with the key 'daily_load' is expected as
// 'analyst/daily_load' on the local and on the worker path.
std::shared_ptr<K8sRegion> region_of(const QString& user) {
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>(QStringLiteral("http://localhost:1"), "ann@example.test", QString("r"), user));
}

// A node in place of nullptr is what sends the job down the worker path; the fake calls never look
// into it.
std::shared_ptr<CloudNode> a_node() {
  CloudNodeData data;
  data.instance_id = "i-1";
  return std::make_shared<CloudNode>(data);
}

// Runs the job on its own thread and waits for it.
OPResult run_job(DeployWorkflowFilesThread& job) {
  // The result is read only after wait() has returned. The same order keeps a job, which lives on
  // the test's stack, from being destroyed while it runs, and lets the tests read FakeCalls::calls
  // without a lock.
  job.start();
  job.wait();
  return job.op_result;
}

}  // namespace

class TestWorkflowFilesDeployer : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  QObject owner;

 private slots:
  void initTestCase() {
    tavrix_test::temp_dir(QStringLiteral("workflow_deployer"));
    tavrix_test::fast_simulation();
  }
  // Qt Test runs this before every test function and every data row, so a box left from one row
  // cannot end the next row's wait for a box.
  void init() { boxes.clear(); }

  void local_path_calls_only_the_deploy_manager() {
    auto calls = std::make_shared<FakeCalls>();
    DeployWorkflowFilesThread job(&owner, region_of("analyst"), "wf-default", "/tmp/daily_load", "daily_load", nullptr,
                                  "done", "failed", calls);
    QVERIFY(run_job(job).success);
    QCOMPARE(calls->calls, QStringList{"deploy_flow|wf-default|analyst/daily_load|/tmp/daily_load"});
  }

  void worker_path_data() {
    QTest::addColumn<bool>("created");
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("kill_throws");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("msg");
    const QString req = "get_op_result|wf-default|analyst/daily_load|/home/u/daily_load";
    QTest::newRow("request succeeds") << true << int(Answer::OK) << false << true
                                      << QStringList{"create_worker", req, "kill_worker|42"} << "";
    QTest::newRow("request fails") << true << int(Answer::FAIL) << false << false
                                   << QStringList{"create_worker", req, "kill_worker|42"} << "no such folder";
    // The exception's own text, 'worker went away', is not what the result carries: the job's
    // error text 'failed' is. A failure that is returned, as in the row above, keeps its own
    // message.
    QTest::newRow("request throws") << true << int(Answer::THROW) << false << false
                                    << QStringList{"create_worker", req, "kill_worker|42"} << "failed";
    // A worker that cannot be ended does not turn a finished deployment into a failure: the result
    // stays a success with an empty message.
    QTest::newRow("ending the worker throws after success")
        << true << int(Answer::OK) << true << true << QStringList{"create_worker", req, "kill_worker|42"} << "";
    // With no worker started there is neither a request nor an end, and the message is the one
    // create_worker gave.
    QTest::newRow("start fails") << false << int(Answer::OK) << false << false << QStringList{"create_worker"}
                                 << "no worker";
  }
  void worker_path() {
    QFETCH(bool, created);
    QFETCH(int, request);
    QFETCH(bool, kill_throws);
    auto calls = std::make_shared<FakeCalls>();
    if (!created) calls->create_answer = OPResult::fail(QStringLiteral("no worker"));
    calls->request_answer = Answer(request);
    calls->kill_throws = kill_throws;
    DeployWorkflowFilesThread job(&owner, region_of("analyst"), "wf-default", "/home/u/daily_load", "daily_load",
                                  a_node(), "done", "failed", calls);
    const OPResult r = run_job(job);
    QTEST(r.success, "success");
    QTEST(calls->calls, "calls");
    QTEST(r.msg, "msg");
  }

  void refused_destination_sends_nothing_data() {
    QTest::addColumn<bool>("on_node");
    QTest::addColumn<QString>("key");
    // A step to the parent folder, a key with a slash and an empty key, each tried on both paths.
    for (const QString& key : {QString("../x"), QString("a/b"), QString()}) {
      QTest::newRow(qPrintable("local " + key)) << false << key;
      QTest::newRow(qPrintable("worker " + key)) << true << key;
    }
  }
  void refused_destination_sends_nothing() {
    QFETCH(bool, on_node);
    QFETCH(QString, key);
    auto calls = std::make_shared<FakeCalls>();
    DeployWorkflowFilesThread job(&owner, region_of("analyst"), "wf-default", "/tmp/x", key,
                                  on_node ? a_node() : nullptr, "done", "failed", calls);
    const OPResult r = run_job(job);
    QVERIFY(!r.success);
    QVERIFY(!r.msg.isEmpty());
    // An empty list means that the key is refused before the first call: on the worker path not
    // even create_worker runs, so no worker is left to end.
    QCOMPARE(calls->calls, QStringList{});
  }

  void deployer_reports_in_a_box_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("success") << true << "" << WorkflowFilesDeployer::SUCCESS_MSG;
    QTest::newRow("success message begins with the intro") << true << WorkflowFilesDeployer::SUCCESS_MSG + " (3 files)"
                                                           << WorkflowFilesDeployer::SUCCESS_MSG + " (3 files)";
    QTest::newRow("failure without a message") << false << "" << WorkflowFilesDeployer::ERROR_MSG;
  }
  void deployer_reports_in_a_box() {
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    auto calls = std::make_shared<FakeCalls>();
    calls->deploy_answer = ok ? OPResult::ok(answer) : OPResult::fail(answer);
    auto* parent = new QObject;
    // The QPointer turns null when the deployer is destroyed. That is how the end of the test sees
    // the deployer go after its box while its parent still lives; the parent is deleted only
    // afterwards.
    QPointer<WorkflowFilesDeployer> deployer =
        new WorkflowFilesDeployer(parent, region_of("analyst"), "wf-default", "daily_load", "/tmp/daily_load");
    // Set before start_deployment, so that the deployment goes to the fake calls.
    // local_folder_reaches_the_service leaves this field alone and so runs the deployer's own
    // calls.
    deployer->calls = calls;
    deployer->start_deployment();
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(shown), qPrintable(boxes.texts().first()));
    QVERIFY(tavrix_test::wait_until([&] { return deployer.isNull(); }));
    delete parent;
  }

  // A local folder reaches the simulated hosted service, which then lists its DAG.
  void local_folder_reaches_the_service() {
    const QString host = tavrix_test::fresh_hosted_service();
    std::shared_ptr<K8sRegion> region;
    try {
      region = tavrix_test::sign_in_hosted(host, "deployer@example.com");
    } catch (const OperationError& e) {
      QFAIL(qPrintable(e.op_result().msg));
    }
    const QString dir = tavrix_test::temp_dir(QStringLiteral("daily_load"));
    tavrix_test::write_file(dir, "daily_load_dag.py", "from airflow import DAG\n\"\"\"Loads the day.\"\"\"\n");
    auto* deployer = new WorkflowFilesDeployer(&owner, region, "wf-default", "daily_load", dir);
    deployer->start_deployment();
    // Waits up to 20000 ms in place of the default, as this deployment goes through the simulated
    // service and not through calls that answer at once.
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 20000));
    QVERIFY2(boxes.texts().first().startsWith(WorkflowFilesDeployer::SUCCESS_MSG), qPrintable(boxes.texts().first()));
    const auto [dags, listed] = AirflowApiClient(region, "wf-default").get_dags();
    // Checked before the names, so that a listing that failed shows its own message and not just
    // an empty list.
    QVERIFY2(listed.success, qPrintable(listed.msg));
    QStringList ids;
    for (const AirflowDag& d : dags) ids << d.dag_id;
    // The file's text names no DAG id; the id expected is the file name without '.py'.
    QVERIFY2(ids.contains("daily_load_dag"), qPrintable(ids.join(',')));
  }
};

QTEST_MAIN(TestWorkflowFilesDeployer)
#include "tst_workflow_files_deployer.moc"
