/*
 * Runs the cloud jobs to their end over the simulated core and checks what they leave behind:
 * success, message, lists and worker. One local-container worker is launched in initTestCase() and
 * shared, so cases that stop a worker launch one of their own. Failures come from missing
 * accounts, unknown worker ids, hosts out of reach, and small subclasses that override one
 * protected step of a job. run_job() blocks until the job has ended, and only then are its result
 * fields read. init() empties the stored sign-ins before each case, so a case that needs a service
 * region stores its sign-in first.
 */
#include <QScopeGuard>
#include <QtTest>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "cloud/cloud_node_jobs.h"
#include "common/cloud_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using RegionPtr = std::shared_ptr<CloudRegion>;

namespace {

using namespace cloud_fixture;

// Returning from wait() means the job's thread has finished, so the caller can read its fields
// without a lock. A job still busy after 30 seconds fails the test.
template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

// Built by way of a CloudConf, which gives real AWS credentials, in contrast to OtherAuth below.
std::shared_ptr<CloudAuth> aws_auth() {
  return CloudConf({.cloud = "AWS",
                    .cloud_region_name = "eu-west-1",
                    .account_id = "123456789012",
                    .user_name = "ann",
                    .access_key = KEY,
                    .secret_key = SECRET})
      .cloud_auth();
}

// Credentials of some other cloud.
class OtherAuth : public CloudAuth {
 public:
  QVariantMap to_dict() const override { return {}; }
  QString to_string() const override { return QStringLiteral("other"); }
};

// Stores one sign-in per host with the token "old" and then resets the region list, because the
// service regions come from the stored sign-ins. Without the reset a list built earlier could
// still be in use.
void store_sign_ins(const QStringList& hosts) {
  QList<QVariantMap> maps;
  for (const QString& h : hosts)
    maps << K8sConfig(h, QStringLiteral("ann@example.com"), QStringLiteral("old")).to_map();
  core_conf_glbl().k8s_config_list.set(maps);
  CloudRegions::reset_region_list();
}

// Closing the tunnels fails, as a broken tunnel manager would.
class StopWithBrokenTunnels : public StopNodeThread {
 public:
  using StopNodeThread::StopNodeThread;

 protected:
  // The exception leaves this step inside the job's run, so the job has to turn it into a failed
  // result. The life-cycle cases also check that no stop request followed.
  void _close_tunnels() override { throw std::runtime_error("tunnel registry broken"); }
};

class TerminateWithBrokenTunnels : public TerminateNodeThread {
 public:
  using TerminateNodeThread::TerminateNodeThread;

 protected:
  // Fails at the same step as the stop variant, but the terminate job reports it with the error
  // text it was constructed with.
  void _close_tunnels() override { throw std::runtime_error("tunnel registry broken"); }
};

// Answers each service region from a script: "ok", "fail", "raise", or "interrupt" (answers, then asks the job
// to stop before the next region).
class ScriptedK8sRefresh : public RefreshK8sConfigThread {
 public:
  ScriptedK8sRefresh(QObject* parent, QStringList script)
      : RefreshK8sConfigThread(parent, true, false), script_(std::move(script)) {}
  // Advanced before the answer is built, so answers are numbered from 1 by the region's position.
  // With "ok", "fail", "ok" the third region gets "new-3", not "new-2".
  int asked = 0;

 protected:
  ClusterAnswer _get_cluster_definition(const std::shared_ptr<K8sRegion>& region) override {
    const QString what = script_.value(asked++);
    if (what == QLatin1String("raise")) throw std::runtime_error("connection reset");
    if (what == QLatin1String("fail"))
      return {{}, OPResult::fail(QStringLiteral("refused by ") + region->k8s_config()->host_url()), {}};
    // Asks for the stop but still gives a good answer, so this region's result counts and the job
    // ends before asking the next one.
    if (what == QLatin1String("interrupt")) requestInterruption();
    return {{QStringLiteral("cluster-%1").arg(asked), QStringLiteral("zone-%1").arg(asked)},
            OPResult::ok(),
            QStringLiteral("new-%1").arg(asked)};
  }

 private:
  QStringList script_;
};

}  // namespace

// The cloud jobs' outcomes over the simulated core: what each reports when the cloud, the service or the
// application's own parts fail.
class TestCloudJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  // Has to be running after each case: the life-cycle cases check its state, and the search for
  // the next ready worker expects to find exactly this one.
  std::shared_ptr<CloudNode> worker_;

  RegionPtr local_container() { return CloudRegions::get_local_container_region(); }
  RegionPtr aws() { return CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("eu-west-1")); }
  // Replaces the sign-ins stored so far. If no region came of it, value(0) yields a null pointer
  // instead of reading past the end.
  RegionPtr k8s() {
    store_sign_ins({QStringLiteral("https://svc.example.com")});
    return CloudRegions::get_k8s_regions().value(0);
  }
  RegionPtr region_of(const QString& kind) {
    if (kind == QLatin1String("local")) return local_container();
    if (kind == QLatin1String("aws")) return aws();
    return k8s();
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    // Left on for the whole run; init() does not touch it.
    core_conf_glbl().cloud__local_container_enabled.set(true);
    LaunchNodeArgs a;
    a.region = local_container();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    auto [node, r] = api_manager_glbl().launch_node(a);
    QVERIFY2(r.success, qPrintable(r.msgs_text()));
    worker_ = node;
    // The cases rely on a worker that is ready, so the run waits here once instead of in each of
    // them.
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(a.region, {}, node->instance_id(), {}, {}, false));
  }
  // Only sign-ins and regions are reset here. A case that changes another setting has to put it
  // back itself, as the scope guards below do.
  void init() {
    core_conf_glbl().k8s_config_list.set({});
    CloudRegions::reset_region_list();
  }
  void cleanupTestCase() {
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }

  // A failed template listing is the outcome even when the type listing after it succeeds.
  void instance_templates_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("with_account");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("types_listed");
    QTest::newRow("local containers") << "local" << false << true << "" << true;
    QTest::newRow("AWS with an account") << "aws" << true << true << "" << true;
    QTest::newRow("AWS without an account: the template listing's failure")
        << "aws" << false << false << "An AWS account is needed for this region" << true;
    // The service's host cannot be reached offline; the reason after it is the network's.
    QTest::newRow("service region out of reach")
        << "k8s" << false << false
        << "Renewing the sign-in to https://svc.example.com failed: svc.example.com cannot be reached" << false;
  }
  void instance_templates() {
    QFETCH(QString, region);
    QFETCH(bool, with_account);
    QFETCH(bool, success);
    QFETCH(QString, msg);
    QFETCH(bool, types_listed);
    GetInstanceTemplatesThread job(&owner_, region_of(region), with_account ? aws_auth() : nullptr, true, false);
    run_job(job);
    QCOMPARE(job.success(), success);
    if (region == QLatin1String("k8s"))
      QVERIFY2(job.op_result.msg.startsWith(msg), qPrintable(job.op_result.msg));
    else
      QCOMPARE(job.op_result.msg, msg);
    // Both lists are set even after a failure, so a failed listing shows as an empty list and not
    // as a missing one.
    QVERIFY(job.instance_templates && job.instance_types);
    QCOMPARE(job.instance_templates->isEmpty(), !success);
    // Depends on the region and not on the job's success: AWS without an account still lists its
    // types, while the service region out of reach lists none.
    QCOMPARE(!job.instance_types->isEmpty(), types_listed);
    QCOMPARE(job.popup, false);
  }

  void refresh_nodes_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("auth");  // "", "aws", "plain"
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg");
    QTest::newRow("local containers") << "local"
                                      << "" << true << "";
    QTest::newRow("AWS with an account") << "aws"
                                         << "aws" << true << "";
    QTest::newRow("AWS without an account") << "aws"
                                            << "" << false << RefreshNodesThread::NO_AWS_ACCOUNT;
    // Credentials of the wrong kind are reported just like missing ones.
    QTest::newRow("AWS with other credentials") << "aws"
                                                << "plain" << false << RefreshNodesThread::NO_AWS_ACCOUNT;
    QTest::newRow("service region out of reach")
        << "k8s"
        << "" << false << "Renewing the sign-in to https://svc.example.com failed: svc.example.com cannot be reached";
  }
  void refresh_nodes() {
    QFETCH(QString, region);
    QFETCH(QString, auth);
    QFETCH(bool, success);
    QFETCH(QString, msg);
    // Stays null for the rows without credentials, which is enough for local containers but a
    // failure for AWS.
    std::shared_ptr<CloudAuth> a;
    if (auth == QLatin1String("aws")) a = aws_auth();
    if (auth == QLatin1String("plain")) a = std::make_shared<OtherAuth>();
    RefreshNodesThread job(&owner_, region_of(region), a, QStringLiteral("ann"), {}, {}, false);
    run_job(job);
    QCOMPARE(job.success(), success);
    if (region == QLatin1String("k8s"))
      QVERIFY2(job.op_result.msg.startsWith(msg), qPrintable(job.op_result.msg));
    else
      QCOMPARE(job.op_result.msg, msg);
  }

  // A worker left running by an application that ended is stopped by the next start's refresh (a normal quit
  // would have stopped it), or kept and shown running with keep_nodes_running; one whose owner lives is left alone.
  void left_running_workers_data() {
    QTest::addColumn<QString>("owner");  // "gone", "reused pid", "alive"
    QTest::addColumn<bool>("keep");
    QTest::addColumn<NodeState>("state");
    QTest::newRow("owner gone: stopped") << "gone" << false << NodeState::STOPPED;
    QTest::newRow("owner's pid reused: stopped") << "reused pid" << false << NodeState::STOPPED;
    QTest::newRow("owner gone, keep_nodes_running: shown running") << "gone" << true << NodeState::RUNNING;
    QTest::newRow("owner alive: untouched") << "alive" << false << NodeState::RUNNING;
  }
  void left_running_workers() {
    QFETCH(QString, owner);
    QFETCH(bool, keep);
    QFETCH(NodeState, state);
    core_conf_glbl().sim__keep_nodes_running.set(keep);
    // The setting is shared by the process and QVERIFY leaves the function early, so a guard puts
    // it back on each way out.
    auto restore = qScopeGuard([] { core_conf_glbl().sim__keep_nodes_running.set(false); });
    // Uses a worker of its own, because most rows stop it and the shared one has to keep running.
    LaunchNodeArgs a;
    a.region = local_container();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    auto [node, r] = api_manager_glbl().launch_node(a);
    QVERIFY2(r.success, qPrintable(r.msgs_text()));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(a.region, {}, node->instance_id(), {}, {}, false));
    const QString dir = SimEnv::root() + QStringLiteral("/local_container/nodes/") + node->instance_id();
    const QString path = dir + QStringLiteral("/node.json");
    QJsonObject rec = SimEnv::read_json(path);
    // JSON numbers are doubles; a process id is small enough to survive the conversion exactly.
    const qint64 daemon = static_cast<qint64>(rec.value("pid").toDouble());
    QVERIFY(SimNodeLauncher::is_daemon(daemon, dir));
    if (owner == QLatin1String("gone")) {
      // A child that ends at once supplies a process id that was real but no longer belongs to
      // anyone. It leaves by _exit so that it runs no exit handlers and flushes no buffers copied
      // from this process.
      const pid_t child = fork();
      if (child == 0) _exit(0);
      QVERIFY(child > 0);
      // Until it is waited for, an ended child stays in the process table and its id would still
      // seem to be in use.
      QCOMPARE(waitpid(child, nullptr, 0), child);
      rec.insert("owner_pid", qint64(child));
      rec.insert("owner_start", 1);
    } else if (owner == QLatin1String("reused pid")) {
      // A live process under the recorded pid, started after the owner was.
      rec.insert("owner_pid", qint64(getppid()));
      // The parent process is alive, so the id alone would suggest that the owner still runs. Only
      // the recorded start, which does not match that process, shows that it is another one.
      rec.insert("owner_start", 1);
    } else {
      rec.insert("owner_pid", qint64(getpid()));
    }
    // With a living owner the files stay as the launch wrote them, naming this process.
    if (owner != QLatin1String("alive")) {
      QVERIFY(SimEnv::write_json_private(path, rec));
      // The application that ended was the worker's one user: this one never used it.
      AppUsers::leave(dir + QStringLiteral("/app_users.json"));
      // Here the dead owner is entered as a user of the worker; in the row with the reused id no
      // user is added.
      if (owner == QLatin1String("gone"))
        AppUsers::add(dir + QStringLiteral("/app_users.json"), rec.value("owner_pid").toInteger(), keep);
    }

    RefreshNodesThread job(&owner_, local_container(), {}, QStringLiteral("ann"), {}, {}, false);
    run_job(job);
    QVERIFY(job.success());
    const auto listed = api_manager_glbl().cloud_manager().find_node_by_instance_id(node->instance_id(), a.region);
    QVERIFY(listed);
    QCOMPARE(listed->state(), state);
    // Read again from disk, since the copy above dates from before the refresh. The listed state
    // and the stored record both have to be right.
    const QJsonObject after = SimEnv::read_json(path);
    if (state == NodeState::STOPPED) {
      // The process may outlive the refresh for a moment, so its end is waited for.
      QVERIFY(QTest::qWaitFor([&] { return gone(daemon); }, 5000));
      QCOMPARE(after.value("state").toString(), name(NodeState::STOPPED));
    } else {
      // The same process id as before, so the worker was kept running and not replaced by a new
      // one.
      QVERIFY(SimNodeLauncher::is_daemon(daemon, dir));
      // A kept worker is this process's now: its quit stops it like the others.
      QCOMPARE(static_cast<qint64>(after.value("owner_pid").toDouble()), qint64(getpid()));
      // Stopped by hand, since a second ready worker could be picked in place of the shared one
      // when a later case asks for the next ready worker.
      QVERIFY(SimNodeLauncher::stop(dir).success);
    }
  }

  // At start, before any list of workers is asked for, a worker an ended application left running is stopped and
  // the Cloud Workers tab's note names it; a second pass finds nothing more to do.
  void start_stops_left_running_workers() {
    // Expects the worker to be stopped, so it needs keep_nodes_running to be off, as the guard of
    // the case above leaves it.
    LaunchNodeArgs a;
    a.region = local_container();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    auto [node, r] = api_manager_glbl().launch_node(a);
    QVERIFY2(r.success, qPrintable(r.msgs_text()));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(a.region, {}, node->instance_id(), {}, {}, false));
    const QString dir = SimEnv::root() + QStringLiteral("/local_container/nodes/") + node->instance_id();
    const QString path = dir + QStringLiteral("/node.json");
    QJsonObject rec = SimEnv::read_json(path);
    const qint64 daemon = static_cast<qint64>(rec.value("pid").toDouble());
    QVERIFY(SimNodeLauncher::is_daemon(daemon, dir));
    // As above, an ended child that has been waited for stands in for the owner that is gone.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    QVERIFY(child > 0);
    QCOMPARE(waitpid(child, nullptr, 0), child);
    rec.insert("owner_pid", qint64(child));
    rec.insert("owner_start", 1);
    QVERIFY(SimEnv::write_json_private(path, rec));
    AppUsers::leave(dir + QStringLiteral("/app_users.json"));

    // No refresh job runs here: this call alone has to find the worker, stop it and return the
    // note.
    const QString note = CloudManager::handle_left_running_workers();
    QVERIFY(QTest::qWaitFor([&] { return gone(daemon); }, 5000));
    QCOMPARE(SimEnv::read_json(path).value("state").toString(), name(NodeState::STOPPED));
    const QString worker = rec.value("name").toString();
    // Earlier cases of this process stopped others: the note lists every one of the session.
    QVERIFY2(note.startsWith(QStringLiteral("Stopped Cloud Worker")), qPrintable(note));
    // This worker was stopped last, so its name closes the list whatever earlier cases added in
    // front of it.
    QVERIFY2(note.endsWith(worker + QStringLiteral(" left running by an application that ended.")), qPrintable(note));
    QCOMPARE(CloudManager::left_running_note(), note);
    // The second pass returns the same text, neither an empty one nor one naming the worker twice.
    QCOMPARE(CloudManager::handle_left_running_workers(), note);
  }

  // Three services, scripted answers: every sign-in is listed in order, the answered ones refreshed, and any
  // failure is the outcome (the first one).
  void k8s_config_refresh_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QStringList>("tokens");
    const QString a = "https://a.example.com", b = "https://b.example.com";
    QTest::newRow("all answer") << QStringList{"ok", "ok", "ok"} << true << ""
                                << QStringList{"new-1", "new-2", "new-3"};
    QTest::newRow("the second fails") << QStringList{"ok", "fail", "ok"} << false << "refused by " + b
                                      << QStringList{"new-1", "old", "new-3"};
    QTest::newRow("the first fails, the last answers")
        << QStringList{"fail", "ok", "ok"} << false << "refused by " + a << QStringList{"old", "new-2", "new-3"};
    QTest::newRow("the last fails") << QStringList{"ok", "ok", "fail"} << false << "refused by https://c.example.com"
                                    << QStringList{"new-1", "new-2", "old"};
    // An exception costs only the region it came from: the third is still asked and gets "new-3".
    // The outcome is a general message and not the exception's own text.
    QTest::newRow("a request raises") << QStringList{"ok", "raise", "ok"} << false
                                      << "Could not refresh the service configuration of k8s"
                                      << QStringList{"new-1", "old", "new-3"};
    // Regions that were never asked are absent from the list, so one token is expected and not
    // three; a region that failed would be listed with "old".
    QTest::newRow("interrupted after the first")
        << QStringList{"interrupt", "ok", "ok"} << true << "" << QStringList{"new-1"};
  }
  void k8s_config_refresh() {
    QFETCH(QStringList, script);
    QFETCH(bool, success);
    QFETCH(QString, msg);
    QFETCH(QStringList, tokens);
    store_sign_ins({"https://a.example.com", "https://b.example.com", "https://c.example.com"});
    const auto regions = CloudRegions::get_k8s_regions();
    QCOMPARE(regions.size(), 3);
    ScriptedK8sRefresh job(&owner_, script);
    run_job(job);
    // For the interrupted run only the collected sign-ins are compared; its success and message
    // are left open.
    if (!script.contains("interrupt")) {
      QCOMPARE(job.success(), success);
      QCOMPARE(job.op_result.msg, msg);
    }
    QStringList got;
    for (int i = 0; i < job.k8s_config_list.size(); ++i) {
      const auto& c = job.k8s_config_list[i];
      // The key is the same with the old and the new token, so it proves that entry i belongs to
      // region i.
      QCOMPARE(c->hash_key(), regions[i]->k8s_config()->hash_key());
      got << c->refresh_token().value_or("none");
      // A token other than "old" marks a region that answered. Only then are cluster and zone
      // filled in, numbered by position: the third region has "cluster-3" even if the second one
      // failed. Otherwise both stay empty.
      const bool answered = c->refresh_token() != QStringLiteral("old");
      QCOMPARE(c->cluster_name(), answered ? QStringLiteral("cluster-%1").arg(i + 1) : QString());
      QCOMPARE(c->region_name(), answered ? QStringLiteral("zone-%1").arg(i + 1) : QString());
    }
    QCOMPARE(got, tokens);
    // The regions' own sign-ins are the owner's to replace.
    for (const auto& r : regions) QCOMPARE(r->k8s_config()->refresh_token(), std::optional<QString>("old"));
  }

  // Without a service answering, a sign-in gives a clean failure and keeps its settings.
  void k8s_config_refresh_without_service_data() {
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<bool>("success");
    QTest::newRow("no sign-in") << QStringList{} << true;
    QTest::newRow("one sign-in") << QStringList{"https://svc.example.com"} << false;
  }
  void k8s_config_refresh_without_service() {
    QFETCH(QStringList, hosts);
    QFETCH(bool, success);
    store_sign_ins(hosts);
    // The job itself and not the scripted subclass, so it really tries to reach the host.
    RefreshK8sConfigThread job(&owner_, true, false);
    run_job(job);
    QCOMPARE(job.success(), success);
    // One entry per sign-in even after a failure; with no sign-in the list is empty and the job
    // succeeds.
    QCOMPARE(job.k8s_config_list.size(), hosts.size());
    if (!success) {
      // The host cannot be reached offline: the failure names it.
      QVERIFY2(job.op_result.msg.contains(QStringLiteral("svc.example.com")), qPrintable(job.op_result.msg));
      QCOMPARE(job.k8s_config_list.first()->refresh_token(), std::optional<QString>("old"));
    }
  }

  void next_ready_node_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("instance_id");  // "worker" = the launched worker's
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("found");
    QTest::newRow("next ready worker") << "local"
                                       << "" << true << true;
    QTest::newRow("the named worker") << "local"
                                      << "worker" << true << true;
    // The refresh worked and the worker is simply not there, which is a success without a worker.
    // The rows below that cannot refresh are failures, so a caller can tell the two apart.
    QTest::newRow("a worker the region does not know") << "local"
                                                       << "lc-none" << true << false;
    QTest::newRow("failed refresh: a failure, not a missing worker") << "k8s"
                                                                     << "" << false << false;
    QTest::newRow("AWS region without an account") << "aws"
                                                   << "" << false << false;
    // With the account the refresh succeeds, but the shared worker runs in local containers, so
    // none is found in this region.
    QTest::newRow("AWS region with the saved account") << "aws account"
                                                       << "" << true << false;
  }
  void next_ready_node() {
    QFETCH(QString, region);
    QFETCH(QString, instance_id);
    QFETCH(bool, success);
    QFETCH(bool, found);
    // The default account the application works with, for the AWS row that has one.
    if (region == QLatin1String("aws account")) {
      core_conf_glbl().cloud_config_list.set({aws_conf(QStringLiteral("eu-west-1"))});
      core_conf_glbl().cloud__default_config_index.set(0);
    }
    // init() does not clear the accounts, so without this guard the account would reach later rows
    // and cases. It also runs when a check returns early.
    const auto forget_account = qScopeGuard([] { core_conf_glbl().cloud_config_list.set({}); });
    auto conn = std::make_shared<DefinedConnection>();
    conn->region = region_of(region == QLatin1String("aws account") ? QStringLiteral("aws") : region);
    // With an empty id the connection names no worker, and the job is free to take the next ready
    // one.
    if (instance_id == QLatin1String("worker"))
      conn->node_instance_id = worker_->instance_id();
    else if (!instance_id.isEmpty())
      conn->node_instance_id = instance_id;
    // No credentials are passed to the job; in the row with an account they come from the stored
    // default.
    GetNextReadyNodeThread job(&owner_, conn, {}, QStringLiteral("Could not find a Cloud Worker"));
    // Checked before the job starts: the region is taken from the connection at construction.
    QCOMPARE(job.region, conn->region);
    run_job(job);
    QCOMPARE(job.success(), success);
    QCOMPARE(bool(job.node), found);
    if (found) QCOMPARE(job.node->instance_id(), worker_->instance_id());
    // Since no worker is found in either case, a failure has to say what went wrong.
    if (!success) QVERIFY(!job.op_result.msg.isEmpty());
  }

  // Failures of the life-cycle jobs: the message each reports, whether the request reached the worker (it
  // still runs) and whether the terminate pause followed.
  void life_cycle_failures_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("known_worker");
    QTest::addColumn<bool>("broken_tunnels");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("paused");
    // The stop job reports this text in both rows, although it is constructed with "Could not
    // stop".
    const QString stop_failed = "Error occurred while stopping Cloud Worker";
    QTest::newRow("stop: tunnel closing raises, no stop request") << "stop" << true << true << stop_failed << false;
    QTest::newRow("stop: refused by the cloud") << "stop" << false << false << stop_failed << false;
    QTest::newRow("terminate: tunnel closing raises, no request, no pause")
        << "terminate" << true << true << "Could not terminate" << false;
    // An answer from the core keeps its own message, and the pause follows because a request was
    // made. When closing the tunnels raises, the constructor's text is reported and there is no
    // pause.
    QTest::newRow("terminate: failed answer kept, still paused")
        << "terminate" << false << false << "Unknown Cloud Worker lc-none" << true;
    QTest::newRow("start: refused by the cloud") << "start" << false << false << "Could not start" << false;
  }
  void life_cycle_failures() {
    QFETCH(QString, job);
    QFETCH(bool, known_worker);
    QFETCH(bool, broken_tunnels);
    QFETCH(QString, msg);
    QFETCH(bool, paused);
    // An id the region does not know is what makes the cloud refuse the request.
    const QString id = known_worker ? worker_->instance_id() : QStringLiteral("lc-none");
    const RegionPtr region = local_container();
    // Held by the common base class, so one run and one set of checks serve the three kinds of
    // job.
    std::unique_ptr<TVXThread> j;
    if (job == QLatin1String("stop")) {
      if (broken_tunnels)
        j = std::make_unique<StopWithBrokenTunnels>(&owner_, region, nullptr, id, "ann", "", "Could not stop");
      else
        j = std::make_unique<StopNodeThread>(&owner_, region, nullptr, id, "ann", "", "Could not stop");
    } else if (job == QLatin1String("terminate")) {
      if (broken_tunnels)
        j = std::make_unique<TerminateWithBrokenTunnels>(&owner_, region, nullptr, id, "ann", "user_requested", "",
                                                         "Could not terminate");
      else
        j = std::make_unique<TerminateNodeThread>(&owner_, region, nullptr, id, "ann", "user_requested", "",
                                                  "Could not terminate");
    } else {
      j = std::make_unique<StartNodeThread>(&owner_, region, nullptr, id, "ann", "Worker-1", false, false, "",
                                            "Could not start");
    }
    // Started just before the run, so the time covers the whole job. At least the full pause has
    // to pass in the paused row, and less than that in the others.
    QElapsedTimer clock;
    clock.start();
    run_job(*j);
    const qint64 ms = clock.elapsed();
    QVERIFY(!j->success());
    QCOMPARE(j->op_result.msg, msg);
    if (paused)
      QVERIFY2(ms >= TerminateNodeThread::SLEEP_AFTER_TERMINATE_SEC * 1000, qPrintable(QString::number(ms)));
    else
      QVERIFY2(ms < TerminateNodeThread::SLEEP_AFTER_TERMINATE_SEC * 1000, qPrintable(QString::number(ms)));
    // The list is refreshed first, so the state below is the current one and not a remembered one.
    // In the rows with broken tunnels it proves that the request never reached the worker.
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(region).success);
    QCOMPARE(api_manager_glbl().cloud_manager().find_node_by_instance_id(worker_->instance_id(), region)->state(),
             NodeState::RUNNING);
  }

  // A launch the core refuses keeps the refusal and no worker; a worker that never gets ready is a failure
  // naming it.
  void launch_and_wait_failures() {
    // Null stands where the other jobs take region and credentials, so the core refuses the launch
    // as invalid input.
    LaunchNodeThread launch(&owner_, nullptr, nullptr,
                            CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("m5.large")),
                            std::make_shared<CloudInstanceConfig>(), "ann", false, "", "Could not launch");
    run_job(launch);
    QVERIFY(!launch.success());
    QCOMPARE(launch.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY(!launch.node);

    WaitNodeUntilReadyThread wait(&owner_, local_container(), QStringLiteral("lc-none"), nullptr, "ann",
                                  QStringLiteral("Worker-9"), {}, false, "Ready", "");
    run_job(wait);
    QVERIFY(!wait.success());
    // The message names the worker by the display name passed in, "Worker-9", and not by its id
    // "lc-none".
    QCOMPARE(wait.op_result.msg, WaitNodeUntilReadyThread::NOT_READY_MSG + "Worker-9");
  }
};

QTEST_MAIN(TestCloudJobs)
#include "tst_cloud_jobs.moc"
