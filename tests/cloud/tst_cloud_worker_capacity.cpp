/*
 * Exercises the cloud app manager against simulated workers: the questions asked before cloud use,
 * warnings about low disk, memory and processes, refreshing of a worker's figures, and the ending
 * of worker processes at exit. Two workers, one AWS and one local container, are launched on first
 * need and shared by the later tests, so a test that depends on figures or process ids writes them
 * into the worker first. Most tests put their configuration in place, build a fresh manager with
 * make(), act on it, and then compare recorded message boxes, status bar messages, log lines or
 * region announcements. Work done by jobs is awaited with QTest::qWaitFor, which keeps the event
 * loop running so that results can be delivered.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStatusBar>
#include <csignal>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_node_jobs.h"
#include "common/cloud_fixture.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell_services.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "worksheet/ws_tab_request.h"

using namespace tavrixcore;
using RegionPtr = CloudAppManager::RegionPtr;
using NodePtr = CloudAppManager::NodePtr;

namespace {

using namespace cloud_fixture;

RegionPtr aws_region() { return CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1")); }
RegionPtr local_region() { return CloudRegions::get_local_container_region(); }

// Launches a simulated worker and waits until it is ready; null on failure.
NodePtr launch(bool aws, const QString& name) {
  // The local container is launched with a null auth; only the AWS worker gets credentials. The
  // same a.auth is then passed to the wait, so launch and wait act under one account.
  LaunchNodeArgs a;
  a.region = aws ? aws_region() : local_region();
  if (aws) a.auth = std::make_shared<AWSCloudAuth>(KEY, SECRET);
  a.instance_type_def = aws ? CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("t3.small"))
                            : CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  a.instance_config = std::make_shared<CloudInstanceConfig>();
  a.instance_config->name = name;
  auto [node, r] = api_manager_glbl().launch_node(a);
  if (!r.success) qWarning() << r.msg << r.details;
  // The null test comes first because node->instance_id() is needed for the wait; a failed launch
  // therefore ends in a null result instead of a dereference.
  if (!node || !api_manager_glbl().wait_until_node_to_be_ready(a.region, a.auth, node->instance_id(), {}, {}, false))
    return {};
  // The wait goes by instance id and not by this object, so the ready flag is set on the returned
  // object here.
  node->set_ready(true);
  return node;
}

// Free disk, free memory and free worker processes of a worker, in percent and processes; negative = unknown.
void set_figures(const NodePtr& node, double disk, double mem, int free_workers, bool ready = true) {
  // Starts from a copy of the worker's data so that its id, name and region survive. The figures
  // are then cleared, because the worker is shared and a value from an earlier row would otherwise
  // pass for a known one.
  CloudNodeData d = node->data();
  d.ready = ready;
  d.disk_total.reset();
  d.disk_free.reset();
  d.system_stat.reset();
  d.max_workers.reset();
  if (disk >= 0) {
    d.disk_total = 100000;
    // Percent is scaled to a total of 100000: a disk argument of 5.0 gives 5000 free, which reads
    // back as 5 percent.
    d.disk_free = qint64(disk * 1000);
  }
  NodeSystemStat stat;
  stat.total_mem_bytes = 100000;
  // When memory is unknown but free processes are given, the stat still has to exist for its
  // workers_count, so memory is filled in as 50000 of 100000, half free. A caller passing a
  // negative mem with a known free_workers gets 50 percent and not an unknown value.
  stat.free_mem_bytes = mem >= 0 ? qint64(mem * 1000) : 50000;
  stat.workers_count = 4;
  if (mem >= 0 || free_workers >= 0) d.system_stat = stat;
  // Four processes are taken as in use, so free_workers of 2 gives a maximum of 6 and leaves 6 - 4
  // = 2 free.
  if (free_workers >= 0) d.max_workers = 4 + free_workers;
  node->update(d, false);
}

// The expected texts are compared whole, so the space before the line break is part of the match.
QString disk_text(const QString& name) {
  return QStringLiteral("Your Cloud Worker ") + name +
         QStringLiteral(
             " is running low on disk space. \nPlease free up some space to work with Cloud Worker as "
             "expected.");
}

// The percentage comes ready formatted, with one decimal such as "7.5", and stands after the
// percent sign as in the message itself.
QString memory_text(const QString& name, const QString& percent) {
  return QStringLiteral("Your Cloud Worker ") + name + QStringLiteral(" is running low on memory (% ") + percent +
         QStringLiteral(
             ").\n\nPlease consider starting a new Cloud Worker with more capacity or free up memory by "
             "closing worksheets.");
}

// arg() applies only to the short middle literal, so a percent sign in the worker's name cannot be
// taken for a placeholder.
QString processes_text(const QString& name, int free) {
  return QStringLiteral("Your Cloud Worker ") + name + QStringLiteral(" has %1").arg(free) +
         QStringLiteral(
             " free processes left and will not be able to perform new work soon.\n\nPlease consider "
             "starting a new Cloud Worker with more capacity or free up memory by closing worksheets.");
}

// A worksheet kind whose tabs are only made, for the tab manager's checks before a worksheet opens.
class MadeSheet : public Tab {
 public:
  using Tab::Tab;
  // Opening succeeds at once without building anything, so whether create_tab succeeds in the
  // worksheet test depends on the checks made before this point.
  bool open(const std::optional<QVariantMap>&) override { return true; }

 protected:
  void _create_widgets() override {}
  void _create_actions() override {}
};

// The log lines written since a mark.
class LogTail {
 public:
  // The mark is the log's size at construction, so the object has to be created before the action
  // whose lines are wanted and after any set-up whose lines are not.
  LogTail() : start_(QFileInfo(log_manager_glbl().log_path()).size()) {}
  QStringList lines_with(const QString& text) const {
    // The file is reopened for each call, so lines added since the previous call are seen too. A
    // log that cannot be opened yields an empty list, which a test expecting lines reports as a
    // wrong count.
    QFile f(log_manager_glbl().log_path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    f.seek(start_);
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
      if (line.contains(text)) out << line;
    return out;
  }

 private:
  qint64 start_;
};

// The manager with the core's kill call replaced: records who was asked, raises or fails on request.
class Manager : public CloudAppManager {
 public:
  QStringList asked;
  // Both lists hold worker names. A name in both raises, because that test comes first in
  // _kill_workers.
  QStringList raise_for;
  QStringList fail_for;
  // While false, the kill goes through to the core, which the tests with real worker processes
  // need. With true, no process is touched and made-up ids can be used.
  bool fake_kill = false;
  QList<RegionPtr> nodes_changed;

  Manager() {
    // Records the announced regions in order; tests clear the list just before an action so that
    // what arrives next can be credited to it.
    events.connect_cloud_nodes_changed(this, [this](const RegionPtr& r) { nodes_changed << r; });
  }
  using CloudAppManager::_clean_up_workers_for_a_node;

 protected:
  OPResult _kill_workers(const NodePtr& node, const QList<int>& ids) override {
    if (!fake_kill) return CloudAppManager::_kill_workers(node, ids);
    // Noted before raising or failing, so that asked shows the attempts and not the successes.
    asked << node->name();
    if (raise_for.contains(node->name())) throw Error(QStringLiteral("connection reset"));
    if (fail_for.contains(node->name())) return OPResult::fail(QStringLiteral("refused"));
    return OPResult::ok();
  }
};

}  // namespace

// Qt Test runs the private slots in declaration order, and each slot with a matching _data slot
// once per row. The order matters: singleton() expects that no manager exists yet, so tests that
// create one through the factory or the shell services must come after it.
class TestCloudWorkerCapacity : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  // Owned by this class through a raw pointer: created in initTestCase() and deleted last in
  // cleanupTestCase(), after the manager has gone.
  RecordingBar* bar = nullptr;
  std::unique_ptr<Manager> mgr;
  NodePtr aws_node;
  NodePtr local_node;

  // Replaces the current manager with a new one and waits for its start-up to end. Configuration
  // that start-up should see has to be set before the call. The returned reference is valid until
  // the next make() or cleanup().
  Manager& make() {
    mgr = std::make_unique<Manager>();
    // QVERIFY expands to a plain return on failure, which does not fit a function returning a
    // reference, so it is wrapped in a lambda. A failure is recorded, but make() still returns the
    // manager and the calling test carries on.
    [&] { QVERIFY(start_up_ended(*mgr)); }();
    return *mgr;
  }
  // One simulated worker of each kind for the whole run.
  bool workers() {
    // Launches happen on the first call and their results are kept. A launch that failed leaves a
    // null pointer, so the next test tries again.
    if (!aws_node) aws_node = launch(true, QStringLiteral("Worker-aws"));
    if (!local_node) {
      // init() turns local containers off, so the setting is switched on for the launch alone and
      // then put back to what the calling test had.
      const bool enabled = core_conf_glbl().cloud__local_container_enabled;
      core_conf_glbl().cloud__local_container_enabled.set(true);
      local_node = launch(false, QStringLiteral("Worker-local"));
      core_conf_glbl().cloud__local_container_enabled.set(enabled);
    }
    return aws_node && local_node;
  }

 private slots:
  void initTestCase() {
    // Comes before any worker is launched, so the speed-up covers all of them.
    tavrix_test::fast_simulation();
    bar = new RecordingBar;
    session_state_glbl().statusbar = bar;
  }
  // Qt Test calls this before every data row as well as every plain test, so the accounts,
  // sign-ins, queued answers and messages of one row do not reach the next. The shared workers are
  // not reset here: their figures and process ids stay until a test rewrites them.
  void init() {
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(false);
    CloudRegions::reset_region_list();
    boxes.clear();
    boxes.answers.clear();
    bar->messages.clear();
  }
  // Ends the manager after every row, and with it the clocks and lists that the row gave it.
  void cleanup() { mgr.reset(); }
  void cleanupTestCase() {
    mgr.reset();
    aws_node.reset();
    local_node.reset();
    // The pids are taken before the stop, so that afterwards each started process can be checked
    // to have really ended.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
    delete bar;
  }

  // Before start-up there is no manager to get; the first creation wins and later ones return it.
  void singleton() {
    QVERIFY(!CloudAppManagerFactory::find_singleton());
    // With no manager the getter throws, whereas find_singleton() above answers null; callers that
    // can do without a manager use the latter.
    try {
      CloudAppManagerFactory::get_singleton();
      QFAIL("no error before the manager exists");
    } catch (const std::exception& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cloud App manager is None"));
    }
    QWidget a, b;
    CloudAppManager* first = CloudAppManagerFactory::create_singleton(&a);
    QVERIFY(first);
    // The second parent is ignored: asked with &b, the factory hands back the manager made for &a,
    // and parent_widget() still says so.
    QCOMPARE(CloudAppManagerFactory::create_singleton(&b), first);
    QCOMPARE(CloudAppManagerFactory::get_singleton(), first);
    QCOMPARE(first->parent_widget(), &a);
  }

  // The wn column is the result expected from the first check; the k8s column both sets up a
  // sign-in and is the result expected from the second. The rows show that a sign-in opens both
  // checks, while an AWS account or a local container opens only the first. With the first open,
  // the second asks the AI service question instead of the online one.
  void online_checks_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("aws");
    QTest::addColumn<bool>("k8s");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("wn");
    QTest::addColumn<QString>("k8s_question");
    QTest::newRow("nothing, No") << false << false << false << int(QMessageBox::No) << false
                                 << CloudAppManager::ONLINE_QUESTION;
    QTest::newRow("nothing, Yes") << false << false << false << int(QMessageBox::Yes) << false
                                  << CloudAppManager::ONLINE_QUESTION;
    QTest::newRow("an AWS account, Yes") << false << true << false << int(QMessageBox::Yes) << true
                                         << CloudAppManager::AI_SERVICE_QUESTION;
    QTest::newRow("local container") << true << false << false << int(QMessageBox::No) << true
                                     << CloudAppManager::AI_SERVICE_QUESTION;
    // Has the same flags as "nothing, No"; the test knows it by its tag and stores an account for
    // the local machine's region. Such an account must not count as being online. Renaming the row
    // would silently drop that set-up.
    QTest::newRow("the local machine alone")
        << false << false << false << int(QMessageBox::No) << false << CloudAppManager::ONLINE_QUESTION;
    QTest::newRow("a service sign-in") << false << false << true << int(QMessageBox::Yes) << true << QString();
  }
  // Each check answers at once when open; otherwise it asks once, opens the settings only on Yes, and says no.
  void online_checks() {
    QFETCH(bool, local);
    QFETCH(bool, aws);
    QFETCH(bool, k8s);
    QFETCH(int, answer);
    QFETCH(bool, wn);
    QFETCH(QString, k8s_question);
    core_conf_glbl().cloud__local_container_enabled.set(local);
    if (aws) core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    if (QByteArray(QTest::currentDataTag()) == "the local machine alone") {
      const RegionPtr machine = CloudRegions::get_local_region();
      CloudConf conf;
      conf.cloud = machine->cloud;
      conf.cloud_region_name = machine->name;
      core_conf_glbl().cloud_config_list.set({conf.to_conf_dict()});
    }
    if (k8s)
      core_conf_glbl().k8s_config_list.set(
          {K8sConfig(QStringLiteral("https://svc.example.com"), QStringLiteral("u@x.org"), QStringLiteral("t"))
               .to_map()});
    Manager& m = make();
    int settings = 0;
    const auto c = session_state_glbl().signal_hub->connect_to_on_settings([&](QString, QString) { ++settings; });
    boxes.clear();
    // Two answers are queued because each of the two checks may ask once.
    boxes.answers = {QMessageBox::StandardButton(answer), QMessageBox::StandardButton(answer)};
    QCOMPARE(m.verify_wn_is_active(), wn);
    QCOMPARE(boxes.texts(), wn ? QStringList{} : QStringList{CloudAppManager::ONLINE_QUESTION});
    boxes.clear();
    QCOMPARE(m.verify_k8s_is_active(), k8s);
    QCOMPARE(boxes.texts(), k8s ? QStringList{} : QStringList{k8s_question});
    // Lets queued settings requests arrive before they are counted.
    QCoreApplication::processEvents();
    // One question for each closed check. For "nothing, Yes" that is 1 + 1 = 2 openings of the
    // settings, for "an AWS account, Yes" it is 0 + 1 = 1, and with No the expected count is 0
    // however many questions were asked.
    const int asked = (wn ? 0 : 1) + (k8s ? 0 : 1);
    QCOMPARE(settings, answer == QMessageBox::Yes ? asked : 0);
    // The handler counts into a local variable, so it has to be disconnected before the function
    // returns.
    QObject::disconnect(c);
  }

  // Look-ups refuse a missing region before asking the core; saved accounts pass through.
  void look_ups_and_accounts() {
    Manager& m = make();
    QVERIFY_THROWS_EXCEPTION(std::exception, m.get_node_list(nullptr));
    QVERIFY_THROWS_EXCEPTION(std::exception, m.find_node_by_instance_id(QStringLiteral("i-1"), nullptr));
    // An unknown id in a valid region is an ordinary outcome and gives null; only the null region
    // above raises.
    QVERIFY(!m.find_node_by_instance_id(QStringLiteral("i-none"), aws_region()));
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1"), aws_conf("us-east-1", QStringLiteral("bob"))});
    QCOMPARE(CloudAppManager::get_cloud_config_list().size(), 2);
    const CloudConf first = CloudAppManager::get_cloud_config_list().first();
    QVERIFY(m.delete_cloud_config(first));
    // The account is already gone, so the second deletion reports false and must leave the other
    // account alone, as the size of 1 confirms.
    QVERIFY(!m.delete_cloud_config(first));
    QCOMPARE(CloudAppManager::get_cloud_config_list().size(), 1);
    QVERIFY(!m.get_aws_conf_from_profile(QStringLiteral("no-such-profile")));
  }

  void low_capacity_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<double>("disk");
    QTest::addColumn<double>("mem");
    QTest::addColumn<int>("free_workers");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QStringList>("expected");  // disk, memory, processes
    QTest::addColumn<QString>("mem_text");
    // The rows at the limits take their figures from the core's constants and follow a change to
    // them. The expected text "10.0" further down is fixed, however, so changing the memory level
    // means changing that row too.
    const double level = CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE;
    const double mem_level = CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE;
    QTest::newRow("all unknown") << false << -1.0 << -1.0 << -1 << true << QStringList{} << QString();
    QTest::newRow("plenty") << false << 80.0 << 60.0 << 5 << true << QStringList{} << QString();
    // The limit is inclusive: exactly at the level warns, and half a percent above it, in the next
    // row, does not.
    QTest::newRow("disk at the level") << false << level << 60.0 << 5 << true << QStringList{"disk"} << QString();
    QTest::newRow("disk just above") << false << level + 0.5 << 60.0 << 5 << true << QStringList{} << QString();
    QTest::newRow("memory at the level") << false << 80.0 << mem_level << 5 << true << QStringList{"memory"}
                                         << QStringLiteral("10.0");
    QTest::newRow("memory with a fraction")
        << false << 80.0 << 7.5 << 5 << true << QStringList{"memory"} << QStringLiteral("7.5");
    QTest::newRow("3 free processes") << false << 80.0 << 60.0 << 3 << true << QStringList{} << QString();
    // Two free processes are the most that still warn; the row above shows that three stay silent.
    QTest::newRow("2 free processes") << false << 80.0 << 60.0 << 2 << true << QStringList{"processes"} << QString();
    // Memory and processes share one warning, and memory takes precedence: with both short only
    // the memory box appears. Disk is independent and can come before either of them.
    QTest::newRow("memory wins over processes")
        << false << 80.0 << 5.0 << 1 << true << QStringList{"memory"} << QStringLiteral("5.0");
    QTest::newRow("disk and memory") << false << 5.0 << 5.0 << 5 << true << QStringList{"disk", "memory"}
                                     << QStringLiteral("5.0");
    QTest::newRow("disk and processes") << false << 5.0 << 60.0 << 1 << true << QStringList{"disk", "processes"}
                                        << QString();
    // A local container is not warned about its disk, though its memory and processes are watched
    // like those of other workers, as the two rows below show.
    QTest::newRow("local container's disk") << true << 5.0 << 60.0 << 5 << true << QStringList{} << QString();
    QTest::newRow("local container's memory")
        << true << 5.0 << 5.0 << 5 << true << QStringList{"memory"} << QStringLiteral("5.0");
    QTest::newRow("local container's processes")
        << true << 5.0 << 60.0 << 0 << true << QStringList{"processes"} << QString();
    // All three figures are short here, so the silence can come only from the worker not being
    // ready.
    QTest::newRow("not ready") << false << 5.0 << 5.0 << 0 << false << QStringList{} << QString();
  }
  // One pass over a region: each shortage its box, in order; a warned worker gets its stamp, an unwarned one none.
  void low_capacity() {
    QFETCH(bool, local);
    QFETCH(double, disk);
    QFETCH(double, mem);
    QFETCH(int, free_workers);
    QFETCH(bool, ready);
    QFETCH(QStringList, expected);
    QFETCH(QString, mem_text);
    QVERIFY(workers());
    const NodePtr node = local ? local_node : aws_node;
    Manager& m = make();
    const QDateTime now = QDateTime::currentDateTime();
    // A frozen clock lets the stored stamp be compared exactly with now.
    m.low_capacity_clock = [now] { return now; };
    set_figures(node, disk, mem, free_workers, ready);
    boxes.clear();
    m.warn_user_if_there_is_low_capacity(node->region());
    QStringList want;
    for (const QString& kind : expected) {
      if (kind == "disk") want << disk_text(node->name());
      if (kind == "memory") want << memory_text(node->name(), mem_text);
      if (kind == "processes") want << processes_text(node->name(), free_workers);
    }
    QCOMPARE(boxes.texts(), want);
    // The stamp is kept in the manager's caches under the worker's instance id. Each row has its
    // own manager, so a warning in one row does not hold back the next row's under the 5 minute
    // limit.
    const auto stamp = m.caches.get_cloud_node_state(node->instance_id()).last_warned_on_low_capacity;
    QCOMPARE(stamp.has_value(), !expected.isEmpty());
    if (stamp) QCOMPARE(*stamp, now);
  }

  void rate_limit_data() {
    QTest::addColumn<int>("seconds_since");
    QTest::addColumn<bool>("warns");
    // The limit is tested on both sides: 299 seconds is still too soon, and 300 seconds exactly is
    // enough.
    QTest::newRow("4:59") << 299 << false;
    QTest::newRow("5:00") << 300 << true;
    QTest::newRow("an hour") << 3600 << true;
  }
  // A worker is reported at most every 5 minutes; a new warning replaces its record in place.
  void rate_limit() {
    QFETCH(int, seconds_since);
    QFETCH(bool, warns);
    QVERIFY(workers());
    Manager& m = make();
    QDateTime now = QDateTime::currentDateTime();
    // The clock reads the local variable by reference, so assigning to now moves the manager's
    // time. It must not be called once this function has returned; cleanup() drops the manager
    // right after.
    m.low_capacity_clock = [&now] { return now; };
    // Only memory is short, so each report adds exactly one box and the box count equals the
    // number of reports.
    set_figures(aws_node, 80.0, 5.0, 5);
    m.warn_user_if_there_is_low_capacity(aws_region());
    QCOMPARE(boxes.texts().size(), 1);
    // At once again: nothing.
    m.warn_user_if_there_is_low_capacity(aws_region());
    QCOMPARE(boxes.texts().size(), 1);
    const QDateTime first = now;
    now = now.addSecs(seconds_since);
    m.warn_user_if_there_is_low_capacity(aws_region());
    QCOMPARE(boxes.texts().size(), warns ? 2 : 1);
    // A suppressed check leaves the stamp at the first warning. With 299 seconds there is still 1
    // box and the stamp is first; with 300 there are 2 boxes and the stamp is now. If suppressed
    // checks moved the stamp, frequent checks would put off the next warning for ever.
    QCOMPARE(*m.caches.get_cloud_node_state(aws_node->instance_id()).last_warned_on_low_capacity, warns ? now : first);
  }

  // The figures job: a worker's figures are refreshed from the worker; without a worker it fails cleanly.
  void refresh_memory_stat_job_data() {
    QTest::addColumn<bool>("with_node");
    QTest::newRow("a worker") << true;
    QTest::newRow("no worker") << false;
  }
  void refresh_memory_stat_job() {
    QFETCH(bool, with_node);
    QVERIFY(workers());
    QObject owner;
    const NodePtr node = with_node ? local_node : NodePtr();
    // Wipes the figures first, so any value found after the job must have come from it.
    if (node) set_figures(node, -1, -1, -1);
    RefreshMemoryStatThread job(&owner, node);
    job.start();
    QVERIFY(job.wait(30000));
    QCOMPARE(job.success(), with_node);
    if (with_node) {
      QVERIFY(node->free_mem_percentage().has_value());
      QVERIFY(node->disk_free_percentage().has_value());
    } else {
      QVERIFY(!job.op_result.msg.isEmpty());
    }
  }

  // Through the manager: success announces the region (figures changed), failure goes to the status bar only.
  void refresh_node_system_stat() {
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    QVERIFY_THROWS_EXCEPTION(std::exception, m.refresh_node_system_stat(nullptr));
    set_figures(local_node, -1, -1, -1);
    // Has the manager take in the region's workers first; the announcement this may cause is then
    // cleared, so that the one awaited below belongs to the refresh.
    m.on_cloud_nodes_changed(local_region());
    m.nodes_changed.clear();
    m.refresh_node_system_stat(local_node);
    QVERIFY(QTest::qWaitFor([&] { return !m.nodes_changed.isEmpty(); }, 20000));
    // Regions are compared by key, so the test does not depend on getting the same region object
    // back.
    QCOMPARE(m.nodes_changed.first()->hash_key(), local_region()->hash_key());
    // A worker the core does not know.
    CloudNodeData d;
    // Built by hand with an id that was never launched, so measuring it has to fail.
    d.instance_id = QStringLiteral("lc-unknown");
    d.name = QStringLiteral("Ghost");
    d.region = local_region();
    m.nodes_changed.clear();
    bar->messages.clear();
    boxes.clear();
    m.refresh_node_system_stat(std::make_shared<CloudNode>(d));
    // The status bar message marks the point where the failure has been handled; only then does it
    // mean something that no box was shown and no region announced.
    QVERIFY(QTest::qWaitFor([&] { return !bar->messages.isEmpty(); }, 20000));
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(m.nodes_changed.isEmpty());
  }

  // A worker whose service has ended is listed as it is now as soon as its figures cannot be read; resumed,
  // it is ready again.
  void dead_service_is_listed_after_a_failed_measure() {
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const QString id = local_node->instance_id();
    // Looks the worker up anew at each call, so the state read is the manager's present one and
    // not that of a record held from before.
    const auto listed = [&] { return m.find_node_by_instance_id(id, local_region()); };
    QVERIFY(listed() && listed()->ready());
    const qint64 pid = SimNodeLauncher::status(api_manager_glbl().cloud_manager().node_dir(local_node)).pid;
    QVERIFY(pid > 0);
    // SIGKILL cannot be caught, so the service gets no chance to record its own end; the manager
    // has to find out from the failed measurement.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
    m.nodes_changed.clear();
    // No list refresh is requested here: the failed measurement alone must lead to the worker
    // being listed as STOPPED.
    m.refresh_node_system_stat(listed());
    QVERIFY(QTest::qWaitFor([&] { return listed() && listed()->state() == NodeState::STOPPED; }, 20000));
    QVERIFY(!listed()->ready());
    QVERIFY(QTest::qWaitFor([&] { return !m.nodes_changed.isEmpty(); }, 5000));
    // Lets the manager's jobs finish before the worker is started again, so that they do not
    // overlap with the restart.
    QVERIFY(jobs_ended());
    auto& api = api_manager_glbl();
    // Besides testing the resume, this gives the later tests back a running worker, since
    // local_node is shared.
    api.start_node(local_region(), nullptr, id, false, false);
    QVERIFY(api.wait_until_node_to_be_ready(local_region(), nullptr, id, {}, {}, false));
    m.refresh_nodes_async(local_region(), std::nullopt, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return listed() && listed()->ready(); }, 20000));
  }

  // A ready worker listed without figures is measured after the list refresh, once: a worker whose measuring
  // gave nothing is not asked again at every refresh.
  void refresh_measures_new_ready_workers_once() {
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    set_figures(local_node, -1, -1, -1);
    // Makes sure the figures really are absent, as otherwise the wait below would succeed without
    // any measurement.
    QVERIFY(!local_node->system_stat());
    m.refresh_nodes_async(local_region(), std::nullopt, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return local_node->system_stat().has_value(); }, 20000));
    QVERIFY(local_node->free_mem_percentage().has_value());
    // Makes the worker look as if its measurement had given nothing. The second refresh must leave
    // it so, because the manager has already measured it once.
    set_figures(local_node, -1, -1, -1);
    m.nodes_changed.clear();
    m.refresh_nodes_async(local_region(), std::nullopt, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return !m.nodes_changed.isEmpty(); }, 20000));
    QVERIFY(jobs_ended());  // a measurement would have started with the hand-back
    QVERIFY(!local_node->system_stat());

    // Stopped and resumed, its old figures are stale: it is measured again once ready.
    auto& api = api_manager_glbl();
    api.stop_node(local_region(), nullptr, local_node->instance_id());
    // The refresh while the worker is stopped matters: it lets the manager see the worker not
    // ready, which is what makes it due for measuring again after the resume.
    m.nodes_changed.clear();
    m.refresh_nodes_async(local_region(), std::nullopt, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return !m.nodes_changed.isEmpty(); }, 20000));
    api.start_node(local_region(), nullptr, local_node->instance_id(), false, false);
    QVERIFY(api.wait_until_node_to_be_ready(local_region(), nullptr, local_node->instance_id(), {}, {}, false));
    // Plants 1 percent free memory as a recognisable old value. Since figures are present this
    // time, a change away from it shows that the worker was measured because it had resumed and
    // not because it had no figures.
    set_figures(local_node, 1, 1, 1);
    const double stale = *local_node->free_mem_percentage();
    m.refresh_nodes_async(local_region(), std::nullopt, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return local_node->free_mem_percentage() != stale; }, 20000));
  }

  void clean_up_data() {
    QTest::addColumn<QStringList>("raise_for");
    QTest::addColumn<QStringList>("fail_for");
    QTest::addColumn<bool>("second_ready");
    QTest::addColumn<bool>("second_has_ids");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("failed");
    // The asked column is in order, the AWS worker before the local one. The second_ready and
    // second_has_ids columns concern the local worker only.
    QTest::newRow("both asked") << QStringList{} << QStringList{} << true << true
                                << QStringList{"Worker-aws", "Worker-local"} << QStringList{};
    QTest::newRow("the first raising") << QStringList{"Worker-aws"} << QStringList{} << true << true
                                       << QStringList{"Worker-aws", "Worker-local"} << QStringList{"Worker-aws"};
    QTest::newRow("the first refused") << QStringList{} << QStringList{"Worker-aws"} << true << true
                                       << QStringList{"Worker-aws", "Worker-local"} << QStringList{"Worker-aws"};
    // This row and the next each take away one of the two conditions, ready and having ids, to
    // show that either one alone is not enough to be asked.
    QTest::newRow("not ready with ids") << QStringList{} << QStringList{} << false << true << QStringList{"Worker-aws"}
                                        << QStringList{};
    QTest::newRow("ready without ids") << QStringList{} << QStringList{} << true << false << QStringList{"Worker-aws"}
                                       << QStringList{};
  }
  // Every ready worker with recorded processes is asked in turn; a failure costs one info line naming the worker
  // and its region, and the next worker is still asked.
  void clean_up() {
    QFETCH(QStringList, raise_for);
    QFETCH(QStringList, fail_for);
    QFETCH(bool, second_ready);
    QFETCH(bool, second_has_ids);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, failed);
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    // The account's region is the one the AWS worker was launched in, so together with the local
    // container setting both workers' regions are covered by the clean-up.
    core_conf_glbl().cloud_config_list.set({aws_conf("us-east-1")});
    Manager& m = make();
    // The ids set below belong to no real process, so the kill must not reach the core.
    m.fake_kill = true;
    m.raise_for = raise_for;
    m.fail_for = fail_for;
    set_figures(aws_node, -1, -1, -1, true);
    aws_node->set_worker_id_list({101, 102});
    set_figures(local_node, -1, -1, -1, second_ready);
    local_node->set_worker_id_list(second_has_ids ? QList<int>{7} : QList<int>{});
    const LogTail log;
    m.clean_up_workers_for_all_regions();
    QCOMPARE(m.asked, asked);
    const QStringList lines = log.lines_with(QStringLiteral("Could not kill processes of "));
    QCOMPARE(lines.size(), failed.size());
    for (int i = 0; i < failed.size(); ++i) {
      // The region name can come from aws_node for every line because the rows let only Worker-aws
      // fail.
      const QString text = QStringLiteral("Could not kill processes of ") + failed.at(i) + QStringLiteral(" in ") +
                           aws_node->region()->name + '.';
      QVERIFY2(lines.at(i).contains(QStringLiteral(" INFO ")) && lines.at(i).contains(text), qPrintable(lines.at(i)));
    }
    // When the kill raised, the exception's own text must be in the log as well, so that the cause
    // can be found.
    if (!raise_for.isEmpty()) QVERIFY(log.lines_with(QStringLiteral("connection reset")).size() >= 1);
    // The workers outlive this test, so the made-up ids are taken out again before a later
    // clean-up would try to end them for real.
    aws_node->set_worker_id_list({});
    local_node->set_worker_id_list({});
  }

  // A ready worker whose worksheets hold worker processes: the clean-up ends those processes.
  void clean_up_ends_worker_processes() {
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    set_figures(local_node, -1, -1, -1, true);
    QList<qint64> pids;
    for (int i = 0; i < 2; ++i) {
      auto [client, id, r] = api_manager_glbl().create_worker(local_node);
      QVERIFY2(r.success, qPrintable(r.msg));
      // The worker's record is refreshed after each creation, so that the new process and its pid
      // can be read from it.
      QVERIFY(api_manager_glbl().refresh_node(local_node).success);
      const auto [pid, mem] = local_node->get_worker_stat(id);
      QVERIFY(pid);
      pids << *pid;
    }
    // Exactly the two processes made here; an id left behind by an earlier test would show up as a
    // larger count.
    QCOMPARE(local_node->worker_id_list().size(), 2);
    m.clean_up_workers_for_all_regions();
    QVERIFY(local_node->worker_id_list().isEmpty());
    // An emptied id list proves only the bookkeeping, so the processes themselves are checked to
    // have ended.
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }

  // A worker that does not answer holds the clean-up (and so the exit) for at most the core's bound.
  void clean_up_of_a_stalled_worker_is_bounded() {
    QVERIFY(workers());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    set_figures(local_node, -1, -1, -1, true);
    auto [client, id, r] = api_manager_glbl().create_worker(local_node);
    QVERIFY2(r.success, qPrintable(r.msg));
    // Each attempt on a stopped worker costs seconds; unbounded, these would hold the exit for far longer.
    QList<int> ids{id};
    // Adds seven ids that were never created, id + 1000 up to id + 7000, which makes eight to end
    // in all.
    for (int i = 1; i < 8; ++i) ids << id + 1000 * i;
    local_node->set_worker_id_list(ids);
    const QList<qint64> started = SimNodeLauncher::started_pids();
    QVERIFY(!started.isEmpty());
    // A stopped process keeps its connections open but does not answer, so the clean-up meets
    // silence and not a quick refusal. All started workers are stopped, the AWS one included.
    for (qint64 pid : started) ::kill(pid_t(pid), SIGSTOP);
    const LogTail log;
    QElapsedTimer t;
    t.start();
    m.clean_up_workers_for_all_regions();
    const qint64 ms = t.elapsed();
    // Resumed before anything is checked: a failing check returns from the function and would
    // leave the shared workers stopped for the rest of the run.
    for (qint64 pid : started) ::kill(pid_t(pid), SIGCONT);
    // The 3000 ms on top of the core's bound leave room for the work around the kill itself.
    QVERIFY2(ms < APIManager::KILL_WORKERS_TIMEOUT_MS + 3000, qPrintable(QString::number(ms)));
    // One line for the worker as a whole, not one for each of its eight ids.
    QCOMPARE(log.lines_with(QStringLiteral("Could not kill processes of Worker-local")).size(), 1);
    // The worker answers again afterwards.
    QVERIFY(QTest::qWaitFor([&] { return api_manager_glbl().refresh_node(local_node).success; }, 10000));
  }

  // A new worksheet on a worker asks the process's manager, reached from the tab manager, for the worker's
  // current record: with every worker process taken it is refused; low on disk and memory it warns, then opens.
  void worksheet_on_a_full_worker_is_refused() {
    QVERIFY(workers());
    install_shell_services();
    tavrix_test::TabHostWindow win;
    // This manager comes from the shell services and not from make(), so that the tab manager can
    // reach the same one; mgr stays empty and cleanup() does not touch it.
    auto* m = static_cast<CloudAppManager*>(CloudWorkerManagerAccess::get().create_manager(&win));
    QVERIFY(start_up_ended(*m));
    TabKindRegistry kinds;
    kinds.register_kind(TabKind::WORKSHEET, std::make_unique<TabFactoryOf<MadeSheet>>([](const TabOpening& opening) {
                          return Tab::create<MadeSheet>(*opening.tab_id, opening.tab_name);
                        }));
    TabManager tabs(kinds);
    tabs.assign_cloud_node_mgr();
    QCOMPARE(tabs.cloud_node_mgr.data(), m);
    // Every process the simulated worker allows is started.
    QList<int> ids;
    QList<std::shared_ptr<WebsClient>> clients;
    // The worker's own limit ends the loop at the first refused creation; 64 only keeps it from
    // running on if no refusal comes.
    for (int i = 0; i < 64; ++i) {
      auto [client, id, r] = api_manager_glbl().create_worker(aws_node);
      if (!r.success) break;
      ids << id;
      // Holds the clients until the test ends, so that they are not released while the worker is
      // meant to be full.
      clients << client;
    }
    QVERIFY(!ids.isEmpty());
    // Covers the checks below that return early on failure: the AWS worker is shared and must not
    // stay full.
    auto kill_all = qScopeGuard([&] { api_manager_glbl().kill_workers(aws_node, ids); });
    m->refresh_node_system_stat(aws_node);
    const auto manager_record = [&] { return m->find_node_by_instance_id(aws_node->instance_id(), aws_region()); };
    // Waits until the manager's own record shows no free process, since that record and not
    // aws_node is what the worksheet check looks up.
    QVERIFY(QTest::qWaitFor([&] { return manager_record() && manager_record()->free_workers() == 0; }, 20000));
    // The request carries a copy of the worker without figures: the manager's record decides.
    const auto requested =
        std::make_shared<CloudNode>(CloudNodeData{.instance_id = aws_node->instance_id(), .region = aws_region()});
    boxes.clear();
    QVERIFY(
        !tabs.create_tab(worksheet_tab_opening(std::make_shared<InMemoryConnConf>(), QStringLiteral("S"), requested)));
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("You have used all the processes available on the Cloud Worker.\n\n"
                                        "Please try opening with another Cloud Worker, or free resources on "
                                        "the existing one.")});
    // Processes free again, disk and memory low.
    kill_all.dismiss();
    // The guard has been dismissed, so the processes are ended here once, with the result checked.
    QVERIFY(api_manager_glbl().kill_workers(aws_node, ids).success);
    // Two free processes are few enough for the region-wide warning, but opening a worksheet is
    // refused only when none is left, so just the disk and memory boxes are expected. Their 5.0
    // percent is written to aws_node and not to the request, which carries no figures.
    set_figures(aws_node, 5.0, 5.0, 2);
    boxes.clear();
    QVERIFY(
        tabs.create_tab(worksheet_tab_opening(std::make_shared<InMemoryConnConf>(), QStringLiteral("S"), requested)));
    const QString intro = QStringLiteral("Your Cloud Worker : ") + aws_node->name();
    // Both shortages are reported, disk first, and the tab still opens. These texts differ from
    // those of the region-wide pass, down to the space before the colon, so disk_text() and
    // memory_text() cannot be used here.
    QCOMPARE(boxes.texts(),
             (QStringList{intro + QStringLiteral(" is running low on disk space. \nPlease free up some space "
                                                 "to use the Cloud Worker as expected."),
                          intro + QStringLiteral(" is running low on memory (% 5.0). \nPlease consider "
                                                 "launching a new Cloud Worker with more memory capacity")}));
    // Takes the installed access away again, so that nothing run afterwards reaches a manager
    // through it.
    CloudWorkerManagerAccess::install(nullptr);
  }
};

// The test class has Q_OBJECT in a .cpp file, so the generated .moc has to be included after it;
// without that the meta-object code would not be linked in.
QTEST_MAIN(TestCloudWorkerCapacity)
#include "tst_cloud_worker_capacity.moc"
