/*
 * Exercises worksheets whose data lives on a Cloud Worker, using a simulated node launched once
 * and shared by the tests. QtTest runs initTestCase first, so node_ and home_ are set before a
 * test uses them. Tests write input files into the host directory behind the worker's home, load
 * them through a WorksheetManager by their worker path, then check results, saved files, error
 * codes and worker processes. Failures are injected through a faults.json file under the
 * simulation root, which cleanup removes so that it cannot leak into the next test. At the end the
 * simulation is stopped and its processes are awaited.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "support/polluted_files.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// True once the process has no /proc entry or is a zombie, meaning it has ended but its parent has
// not collected it yet. Without the zombie case, a wait could run out on a process that is already
// dead.
bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  // The state letter follows the command name, which is in parentheses and may itself contain
  // spaces or parentheses, so the search starts from the last one. For "12 (a) b) Z 1" that gives
  // "Z". An empty read yields no letter and counts as still running.
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// The two lists run in parallel, one direction per column; here a single column in ascending
// order.
Step sort_step(const QString& col) {
  return Step(StepType::SORT,
              StepParams{{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
}

}  // namespace

class TestWorksheetManagerNode : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  // Host directory that the worker sees as /home/ubuntu: a file written to home_ + "/data/x" is
  // loaded as /home/ubuntu/data/x.
  QString home_;

  // The state poll of the worksheet tab: waits while busy, then takes steps and sample.
  std::shared_ptr<GetWSStateResponse> poll(const std::shared_ptr<WorksheetManager>& wsm) {
    // Declared outside the lambda so that the last response outlives the wait. After 20 seconds
    // without an idle state the caller gets that last response, which may be busy or null.
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          // A response of another type casts to null and counts as not ready, so the wait simply
          // asks again.
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), wsm->webs_client()));
          return st && !st->busy;
        },
        20000);
    return st;
  }

  // A failed load is only logged here, and the manager is returned either way; the calling test
  // notices through its own checks.
  std::shared_ptr<WorksheetManager> loaded() {
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/data/people.csv")));
    if (!r.success) qWarning() << r.msg << r.details;
    return wsm;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    auto lc = CloudRegions::get_local_container_region();
    LaunchNodeArgs a;
    a.region = lc;
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    auto [node, r] = api_manager_glbl().launch_node(a);
    QVERIFY(r.success);
    node_ = node;
    // A failed check in initTestCase makes QtTest skip the tests, so none runs against a node that
    // is not ready.
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, node->instance_id(), {}, {}, false));
    home_ = api_manager_glbl().cloud_manager().node_dir(node) + "/home";
    QDir().mkpath(home_ + "/data");
    QFile f(home_ + "/data/people.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Four rows but three distinct names, as amy occurs twice; the counts below rely on this. The
    // file is flushed when f goes out of scope, before the first test reads it.
    f.write("name,age\nzoe,30\namy,25\nbob,41\namy,19\n");
  }
  // Runs after every test function and every data row. Removing a file that does not exist just
  // returns false, which is ignored.
  void cleanup() { QFile::remove(SimEnv::root() + "/faults.json"); }
  void cleanupTestCase() {
    // The pids are collected before the stop, so each process can still be checked afterwards.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }

  void load_steps_sample_and_grid_data() {
    auto wsm = loaded();
    QVERIFY(wsm->ws());
    QVERIFY(wsm->webs_client());
    QVERIFY(!wsm->worker_uuid().isEmpty());
    QCOMPARE(wsm->ws()->row_count(), 4);
    QCOMPARE(wsm->ws()->df()->row_count(), 4);
    QCOMPARE(wsm->ws()->step_list().size(), 1);
    QCOMPARE(wsm->ws()->step_list().first().step_type, StepType::LOAD);
    // The load step names the worker path, not where the simulation keeps the file.
    auto source = wsm->ws()->step_list().first().step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>();
    QVERIFY(source && source->conn_type == TVXConn::NODE_FILE);
    QCOMPARE(std::dynamic_pointer_cast<NodeFileConnConf>(source)->file_path,
             QStringLiteral("/home/ubuntu/data/people.csv"));
    QCOMPARE(wsm->get_unique_values_count("name"), 3);

    // The test brings the result back itself: it waits for the worker to be idle, fetches the
    // data, and hands data and steps to the manager. The step list then holds the load and the
    // sort.
    QVERIFY(wsm->run_step_list_on_node({sort_step("name")}, false).success);
    auto st = poll(wsm);
    QVERIFY(st && st->op_result.success);
    auto [df, r] = api_manager_glbl().get_df(wsm->webs_client(), GetDFRequest(QStringLiteral("TOP"), 100));
    QVERIFY(r.success);
    wsm->update_df(df);
    wsm->update_steps(WorksheetManager::get_steps_from_dict(st->step_dict_list));
    QCOMPARE(wsm->ws()->step_list().size(), 2);
    // Sorted by name the rows are amy, amy, bob, zoe. Checking the first and last name does not
    // depend on how the tie between the two amy rows is resolved.
    QCOMPARE(wsm->ws()->df()->value_text(0, 0), QStringLiteral("amy"));
    QCOMPARE(wsm->ws()->df()->value_text(3, 0), QStringLiteral("zoe"));
    // Local runs are refused for a worksheet on a worker.
    QCOMPARE(wsm->run_step_list({sort_step("age")}, false).first().error_code, OPResultErrorCode::NOT_SUPPORTED);
  }

  // A Cloud Worker reads polluted files with the same reader: the same cells and the same warning.
  void polluted_files_on_the_worker_data() {
    // Only the index travels through the data table; the test looks the file up again, so
    // polluted_files() has to return the same order on each call.
    QTest::addColumn<int>("index");
    const auto files = tavrix_test::polluted_files();
    for (int i = 0; i < files.size(); ++i) QTest::newRow(files[i].tag) << i;
  }
  void polluted_files_on_the_worker() {
    QFETCH(int, index);
    const auto p = tavrix_test::polluted_files().at(index);
    // The index in the path gives each row its own directory, so one row never reads the file of
    // another.
    const QString rel = QStringLiteral("polluted/%1/polluted.csv").arg(index);
    QDir().mkpath(QFileInfo(home_ + "/" + rel).path());
    QFile f(home_ + "/" + rel);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(p.bytes);
    // Closed explicitly because f lives until the end of the function, and buffered bytes might
    // otherwise be missing when the worker reads the file.
    f.close();
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>("/home/ubuntu/" + rel));
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    const auto df = wsm->ws()->df();
    // One worker process per row: the Cloud Worker runs a limited number of them.
    QVERIFY(api_manager_glbl().kill_worker(wsm->node(), wsm->webs_client()->worker_id(), wsm->worker_uuid()).success);
    // Without the warning flag the message is replaced by an empty text, so a row expecting no
    // warning passes whatever an ordinary success message says.
    QCOMPARE(r.warning ? r.msg : QString(), p.warning);
    QCOMPARE(df->columns(), p.columns);
    QStringList rows;
    for (qint64 i = 0; i < df->row_count(); ++i) {
      QStringList cells;
      for (int c = 0; c < df->column_count(); ++c) cells << df->value_text(i, c);
      rows << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(rows, p.rows);
  }

  void save_to_worker_files() {
    auto wsm = loaded();
    const OPResult r = wsm->save_ws(std::make_shared<NodeFileConnConf>("/home/ubuntu/saved/people.tvxw"), true);
    QVERIFY2(r.success, qPrintable(r.msg));
    // Done only once the file is on the worker.
    QCOMPARE(r.msg, QStringLiteral("Saved worksheet to /home/ubuntu/saved/people.tvxw on the Cloud Worker"));
    QVERIFY(QFileInfo(home_ + "/saved/people.tvxw").size() > 0);
    QVERIFY(poll(wsm)->async_op_issues_json_list->isEmpty());
    // A directory at the target path makes the write fail. The failure must come back in the
    // result alone, so the following poll expects no issue to be reported a second time.
    QDir().mkpath(home_ + "/saved/dir.tvxw");
    const OPResult failed = wsm->save_ws(std::make_shared<NodeFileConnConf>("/home/ubuntu/saved/dir.tvxw"), false);
    QVERIFY(!failed.success);
    QVERIFY2(failed.msg.startsWith("Cannot save to /home/ubuntu/saved/dir.tvxw"), qPrintable(failed.msg));
    QVERIFY(poll(wsm)->async_op_issues_json_list->isEmpty());
    QCOMPARE(wsm->save_ws(std::make_shared<NodeFileConnConf>("/root/x.tvxw"), false).error_code,
             OPResultErrorCode::INVALID_INPUT);
    // The profile is looked for only after a poll has waited for the worker to be idle.
    QVERIFY(wsm->create_profile({}, "prof-1", "People").success);
    (void)poll(wsm);
    QVERIFY(QFileInfo::exists(home_ + "/.tavrix/profiles/prof-1.html"));
  }

  void delete_then_kill_ends_the_worker_process() {
    auto wsm = loaded();
    QVERIFY(api_manager_glbl().refresh_node(node_).success);
    const auto [pid, mem] = node_->get_worker_stat(wsm->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    // Deleting twice must be harmless, and the client and uuid must survive it, because the kill
    // below still needs them.
    wsm->delete_();
    wsm->delete_();
    QVERIFY(wsm->webs_client());
    QVERIFY(!wsm->worker_uuid().isEmpty());
    QCOMPARE(wsm->run_step_list_on_node({sort_step("name")}, false).error_code, OPResultErrorCode::CLOSED);
    QVERIFY(api_manager_glbl().kill_worker(wsm->node(), wsm->webs_client()->worker_id(), wsm->worker_uuid()).success);
    QVERIFY(QTest::qWaitFor([&] { return gone(*pid); }, 5000));
  }

  // A worksheet's worker process is asked for in this application's name: the node ends it when the application
  // ends without ending it (killed, say).
  void a_worksheets_worker_process_is_this_applications_own() {
    auto wsm = loaded();
    QVERIFY(wsm->webs_client());
    QFile log(api_manager_glbl().cloud_manager().node_dir(node_) + "/logs/node.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString line = QStringLiteral("Worker process %1 belongs to the application with pid %2")
                             .arg(wsm->webs_client()->worker_id())
                             .arg(QCoreApplication::applicationPid());
    QVERIFY2(log.readAll().contains(line.toUtf8()), qPrintable(line));
    wsm->delete_();
    QVERIFY(api_manager_glbl().kill_worker(wsm->node(), wsm->webs_client()->worker_id(), wsm->worker_uuid()).success);
  }

  void the_404_repair_spares_other_worksheets() {
    auto other = loaded();
    auto broken = loaded();
    QVERIFY(other->ws() && broken->ws());
    // The broken worksheet's worker process goes away; its client is no longer owned once the manager is gone.
    const int broken_id = broken->webs_client()->worker_id();
    QVERIFY(api_manager_glbl().kill_worker(node_, broken_id).success);
    // The manager still holds its client, so the request is attempted and fails; either error code
    // is accepted.
    const OPResult again = broken->run_step_list_on_node({sort_step("name")}, false);
    QVERIFY(again.error_code == OPResultErrorCode::WEBS_ERROR || again.error_code == OPResultErrorCode::NOT_FOUND);
    broken.reset();
    const QList<int> flushed = api_manager_glbl().flush_webs_client_pool(node_->uuid());
    // Only the sparing of the other worksheet is asserted, not that the broken worker's id is
    // among the flushed ones.
    QVERIFY(!flushed.contains(other->webs_client()->worker_id()));
    QVERIFY(api_manager_glbl().kill_workers(node_, flushed).success);
    QVERIFY(other->run_step_list_on_node({sort_step("age")}, false).success);
    QVERIFY(poll(other)->async_op_issues_json_list->isEmpty());
  }

  // All processes are asked to end at once: one slow to end delays neither its siblings nor, past the bound,
  // the caller.
  void kill_workers_asks_every_process_at_once_data() {
    QTest::addColumn<int>("slow_index");
    QTest::newRow("none slow") << -1;
    QTest::newRow("first slow") << 0;
    QTest::newRow("middle slow") << 1;
    QTest::newRow("last slow") << 2;
  }
  void kill_workers_asks_every_process_at_once() {
    QFETCH(int, slow_index);
    QList<int> ids;
    QList<qint64> pids;
    for (int i = 0; i < 3; ++i) {
      auto [client, id, r] = api_manager_glbl().create_worker(node_);
      QVERIFY2(r.success, qPrintable(r.msg));
      ids << id;
    }
    QVERIFY(api_manager_glbl().refresh_node(node_).success);
    // Keeps pids in the order of ids, so slow_index selects the same worker in both lists.
    for (int id : ids) {
      const auto [pid, mem] = node_->get_worker_stat(id);
      QVERIFY(pid.has_value());
      pids << *pid;
    }
    // The slow process outlasts the timeout by 1500 ms while the call may exceed it by less than
    // 1000 ms, so a call that waited for the slow process would fail the check.
    const int slow_ms = APIManager::KILL_WORKERS_TIMEOUT_MS + 1500;
    if (slow_index >= 0) {
      QFile f(SimEnv::root() + "/faults.json");
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QJsonDocument(QJsonObject{{"slow_kill_ms", QJsonObject{{QString::number(ids.at(slow_index)), slow_ms}}}})
                  .toJson());
    }
    QElapsedTimer t;
    t.start();
    const OPResult r = api_manager_glbl().kill_workers(node_, ids);
    const qint64 ms = t.elapsed();
    QVERIFY2(ms < APIManager::KILL_WORKERS_TIMEOUT_MS + 1000, qPrintable(QString::number(ms)));
    QCOMPARE(r.error_code, slow_index < 0 ? OPResultErrorCode::NONE : OPResultErrorCode::TIMEOUT);
    // The ids leave the node's list even when the call timed out, the slow worker's included.
    for (int id : ids) QVERIFY(!node_->worker_id_list().contains(id));
    // No waiting here: the siblings must already have ended when the call returns.
    for (int i = 0; i < pids.size(); ++i) {
      if (i != slow_index) QVERIFY2(gone(pids.at(i)), qPrintable(QString::number(i)));
    }
    // The slow one ends in its own time.
    if (slow_index >= 0) QVERIFY(QTest::qWaitFor([&] { return gone(pids.at(slow_index)); }, slow_ms + 3000));
  }

  void unreachable_worker_has_the_marker() {
    QFile f(SimEnv::root() + "/faults.json");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The entry names the node's instance id, and the file is closed before the load so that its
    // content is on disk.
    f.write(QJsonDocument(QJsonObject{{"worker_connect_fail", QJsonArray{node_->instance_id()}}}).toJson());
    f.close();
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/data/people.csv")));
    QCOMPARE(r.error_code, OPResultErrorCode::WEBS_ERROR);
    QVERIFY(r.details.contains(QLatin1String("WebSocketBadStatusException")));
    QVERIFY(APIManager::is_webs_error(r));
  }
};

// Provides a QCoreApplication without a GUI, whose event loop the waits need. The .moc include has
// to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWorksheetManagerNode)
#include "tst_worksheet_manager_node.moc"
