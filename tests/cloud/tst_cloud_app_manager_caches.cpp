/*
 * Checks the cloud manager's per-region caches of templates and instance types, the slots that
 * take back finished background jobs, and the spacing of the loads and refreshes it starts.
 * Manager records which region each load or refresh is asked for and when, and passes the call on
 * to the real class only when record_only is off. Tests that need accounts or sign-ins store them
 * in the global configuration before make(), which builds a manager and waits for its start-up to
 * end. Hand-back tests fill a job's results by hand or run a scripted job to its end, then call
 * the finished slot directly.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_node_jobs.h"
#include "common/cloud_fixture.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/status_display.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/timer_barrier.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using RegionPtr = CloudAppManager::RegionPtr;

namespace {

using namespace cloud_fixture;

// The default token "old" lets the assertions tell a sign-in that was left alone from one that
// received a scripted token such as "new-1".
std::shared_ptr<K8sConfig> k8s(const QString& host, const QString& token = QStringLiteral("old")) {
  return std::make_shared<K8sConfig>(host, QStringLiteral("ann@example.com"), token);
}

// Replaces the whole stored list with one entry per host, in the given order. Scripts and expected
// tokens are matched to the hosts by that position.
void store_k8s(const QStringList& hosts) {
  QList<QVariantMap> maps;
  for (const QString& h : hosts) maps << k8s(h)->to_map();
  core_conf_glbl().k8s_config_list.set(maps);
}

// Reads the tokens from the stored maps and not from live regions, so it shows what was really
// saved. An entry without a token reads as "none".
QStringList stored_tokens() {
  QStringList out;
  for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get())
    out << K8sConfig::from_map(m)->refresh_token().value_or(QStringLiteral("none"));
  return out;
}

InstanceTemplate a_template(const QString& id) {
  InstanceTemplate t;
  t.instance_template_id = id;
  t.version = QStringLiteral("24.1.0");
  return t;
}

// Answers each service region from a script: "ok" (new token "<prefix>-<n>"), "same" (nothing new), "fail".
class ScriptedK8sRefresh : public RefreshK8sConfigThread {
 public:
  ScriptedK8sRefresh(QObject* parent, QStringList script, bool refresh_nodes, QString prefix = QStringLiteral("new"))
      : RefreshK8sConfigThread(parent, refresh_nodes, false), script_(std::move(script)), prefix_(std::move(prefix)) {}

 protected:
  // The counter advances as the script is read, so the number in a new token is the region's
  // position counted from 1: the script "fail", "ok" gives the second region "new-2". Running past
  // the end of the script yields an empty word, which is answered like "ok".
  ClusterAnswer _get_cluster_definition(const std::shared_ptr<K8sRegion>& region) override {
    const QString what = script_.value(asked_++);
    const auto old = region->k8s_config();
    if (what == QLatin1String("fail")) return {{}, OPResult::fail(QStringLiteral("service unreachable")), {}};
    // Hands back the cluster, region name and token the sign-in already holds, so the refresh
    // succeeds without bringing any change.
    if (what == QLatin1String("same"))
      return {{old->cluster_name(), old->region_name()}, OPResult::ok(), old->refresh_token()};
    return {{QStringLiteral("cluster"), QStringLiteral("zone")},
            OPResult::ok(),
            QStringLiteral("%1-%2").arg(prefix_).arg(asked_)};
  }

 private:
  QStringList script_;
  QString prefix_;
  int asked_ = 0;
};

// The manager with its template loads and worker-list refreshes recorded (and, unless recording only, run).
class Manager : public CloudAppManager {
 public:
  // The time is in milliseconds since the last mark(), or since construction if there was none.
  struct Call {
    QString region;
    qint64 ms;
    bool popup;
  };
  // While this is true the two overrides stop after taking their note, so the base class starts no
  // load or refresh through them.
  bool record_only = true;
  QElapsedTimer clock;
  QList<Call> loads;
  QList<Call> refreshes;
  int k8s_changed = 0;

  // The base constructor has finished by now. A virtual call made directly inside it would reach
  // the base version and leave no record here; only calls that arrive later are noted.
  Manager() {
    clock.start();
    connect(&events, &CloudAppManagerEvents::_on_k8s_config_changed, this, [this] { ++k8s_changed; });
  }
  // Records and clock are reset together, so the times noted afterwards count from the action
  // under test and not from start-up.
  void mark() {
    loads.clear();
    refreshes.clear();
    k8s_changed = 0;
    clock.restart();
  }
  // The time is noted before the call is passed on, so it is the moment of the request and
  // excludes the work of the base class.
  void refresh_instance_templates(const RegionPtr& region, bool popup) override {
    loads.append({region->to_string(), clock.elapsed(), popup});
    if (!record_only) CloudAppManager::refresh_instance_templates(region, popup);
  }
  void refresh_nodes_async(const RegionPtr& region, std::optional<int> auto_refresh_seconds,
                           std::optional<int> initial_sleep, bool pop_up_error) override {
    refreshes.append({region->to_string(), clock.elapsed(), pop_up_error});
    if (!record_only) CloudAppManager::refresh_nodes_async(region, auto_refresh_seconds, initial_sleep, pop_up_error);
  }
  using CloudAppManager::_get_instance_templates_thread_finished;
  using CloudAppManager::_refresh_k8s_config_async_finished;
};

// Blocks the calling thread until the job has ended, for at most 30 seconds. A failed QVERIFY
// returns from this helper only; the test that called it goes on, already marked as failed.
template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

}  // namespace

// The manager's template and type caches, their loads, and the service-configuration refresh it starts with.
class TestCloudAppManagerCaches : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder boxes;
  // Created once for the whole run and deleted in cleanupTestCase(). The session state holds the
  // same pointer, so the bar has to outlive each manager.
  RecordingBar* bar = nullptr;
  std::unique_ptr<Manager> mgr;
  // Passed as parent to jobs that live on the stack of a test. They are destroyed at the end of
  // that test, long before this object.
  QObject owner_;

  // Replaces the manager of any earlier call. The reference stays valid until the next call or
  // until cleanup() drops the manager.
  Manager& make(bool record_only = true) {
    mgr = std::make_unique<Manager>();
    // Set before the wait below, so refreshes that arrive during the wait already follow the
    // chosen mode.
    mgr->record_only = record_only;
    // QVERIFY leaves a function with a plain return, which cannot compile in one that returns a
    // reference, hence the lambda. If start-up does not end, the failure is recorded and the
    // manager is still returned.
    [&] { QVERIFY(start_up_ended(*mgr, [this] { return int(mgr->refreshes.size()); })); }();
    return *mgr;
  }
  RegionPtr aws(const QString& name) { return CloudRegions::find(QStringLiteral("AWS"), name); }
  // Keeps order and duplicates, so comparing the result also catches a region that was asked for
  // twice or out of turn.
  QStringList region_names(const QList<Manager::Call>& calls) {
    QStringList out;
    for (const auto& c : calls) out << c.region;
    return out;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    bar = new RecordingBar;
    session_state_glbl().statusbar = bar;
  }
  // The configuration is shared by the whole process, so settings of one test would reach the
  // next. The region list is reset after the sign-ins and accounts are emptied, so it cannot be
  // rebuilt from the old ones.
  void init() {
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(false);
    CloudRegions::reset_region_list();
    boxes.clear();
    bar->messages.clear();
  }
  // The manager goes first, so it is no longer there while the workers are being stopped. The
  // process ids are copied before the stop, which leaves the loop a list to wait on.
  void cleanup() {
    mgr.reset();
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }
  void cleanupTestCase() { delete bar; }

  // Entries are keyed by the region's hash key: another object of the same region reads them, a region of
  // another sign-in does not, and no region reads nothing.
  void cache_keys() {
    Manager& m = make();
    QVERIFY(!m.caches.get_instance_templates(nullptr));
    QVERIFY(!m.caches.get_instance_types(nullptr));
    const RegionPtr a = std::make_shared<K8sRegion>(k8s("https://a.example.com", "t1"));
    // Differs from the first region in its trailing slash and its token, and still reads that
    // region's entry, so neither counts for the key.
    const RegionPtr same = std::make_shared<K8sRegion>(k8s("https://a.example.com/", "t2"));
    const RegionPtr other = std::make_shared<K8sRegion>(k8s("https://b.example.com", "t1"));
    m.caches.set_instance_templates(a, {a_template("img:1"), a_template("img:2")});
    m.caches.set_instance_types(std::make_shared<AWSRegion>("eu-west-1", "Europe"), CloudInstances::all().mid(0, 3));
    QCOMPARE(m.caches.get_instance_templates(same)->size(), 2);
    QCOMPARE(m.caches.get_instance_templates(same)->at(1).instance_template_id, QStringLiteral("img:2"));
    QVERIFY(!m.caches.get_instance_templates(other));
    // Templates and types are cached apart: this region has two templates stored and still no
    // types.
    QVERIFY(!m.caches.get_instance_types(a));
    QCOMPARE(m.caches.get_instance_types(aws("eu-west-1"))->size(), 3);
  }

  // A load's hand-back: a success stores each non-empty list; a failure keeps what was cached and pops up or
  // goes to the status bar as the load asked.
  void load_hand_back_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("templates");  // -1 = none
    QTest::addColumn<int>("types");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("cached_templates");  // after the hand-back, -1 = none
    QTest::addColumn<int>("cached_types");
    QTest::addColumn<bool>("popped_up");
    QTest::addColumn<bool>("in_status_bar");
    QTest::newRow("both lists") << true << 2 << 3 << true << 2 << 3 << false << false;
    QTest::newRow("empty type list not stored") << true << 2 << 0 << true << 2 << -1 << false << false;
    // With -1 the job's lists stay unset, unlike the 0 in the row above, which sets a list that is
    // empty.
    QTest::newRow("no lists at all") << true << -1 << -1 << true << -1 << -1 << false << false;
    // The failed job carries two templates and three types, so the row also shows that lists
    // coming with a failure are not stored.
    QTest::newRow("failure, silent") << false << 2 << 3 << false << -1 << -1 << false << true;
    QTest::newRow("failure, asked by the user") << false << 2 << 3 << true << -1 << -1 << true << false;
  }
  void load_hand_back() {
    QFETCH(bool, success);
    QFETCH(int, templates);
    QFETCH(int, types);
    QFETCH(bool, popup);
    QFETCH(int, cached_templates);
    QFETCH(int, cached_types);
    QFETCH(bool, popped_up);
    QFETCH(bool, in_status_bar);
    Manager& m = make();
    // Drops what start-up wrote, so a message found below can only come from the hand-back.
    bar->messages.clear();
    const RegionPtr region = aws("eu-west-1");
    GetInstanceTemplatesThread job(&owner_, region, nullptr, true, popup);
    // The job is never started. Its result fields are filled here and the finished slot is called
    // directly, so no listing takes part in the outcome.
    job.op_result = success ? OPResult::ok() : OPResult::fail(QStringLiteral("listing refused"));
    if (templates >= 0) job.instance_templates = QList<InstanceTemplate>(templates, a_template("img:1"));
    if (types >= 0) job.instance_types = CloudInstances::all().mid(0, types);
    m._get_instance_templates_thread_finished(&job);
    const auto t = m.caches.get_instance_templates(region);
    const auto y = m.caches.get_instance_types(region);
    // A missing cache entry becomes -1, which keeps it apart from an entry with zero elements.
    QCOMPARE(t ? int(t->size()) : -1, cached_templates);
    QCOMPARE(y ? int(y->size()) : -1, cached_types);
    QCOMPARE(boxes.texts().join("|").contains("listing refused"), popped_up);
    QCOMPARE(bar->messages.join("|").contains("listing refused"), in_status_bar);
  }

  // A failed load leaves the lists of an earlier load in place.
  void failed_load_keeps_the_cache() {
    Manager& m = make();
    const RegionPtr region = aws("eu-west-1");
    m.caches.set_instance_templates(region, {a_template("img:1")});
    GetInstanceTemplatesThread job(&owner_, region, nullptr, true, false);
    job.op_result = OPResult::fail(QStringLiteral("listing refused"));
    // Set but empty: a hand-back that stored it would turn the cached size from 1 into 0.
    job.instance_templates = QList<InstanceTemplate>{};
    m._get_instance_templates_thread_finished(&job);
    QCOMPARE(m.caches.get_instance_templates(region)->size(), 1);
  }

  // A real load over the simulated cloud: with the default account the region's lists are cached; without one
  // the template listing's refusal is reported (silently) and nothing is cached.
  void load_over_the_simulated_cloud_data() {
    QTest::addColumn<bool>("account");
    QTest::newRow("default account") << true;
    QTest::newRow("no account") << false;
  }
  void load_over_the_simulated_cloud() {
    QFETCH(bool, account);
    if (account) {
      core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
      core_conf_glbl().cloud__default_config_index.set(0);
    }
    // Recording only is off, so the call below reaches the real manager and starts a real job.
    Manager& m = make(false);
    bar->messages.clear();
    // The account is configured for eu-west-1, so the load also has to work in a region other than
    // the account's own.
    const RegionPtr region = aws("us-west-2");
    m.refresh_instance_templates(region, false);
    if (account) {
      QVERIFY(QTest::qWaitFor([&] { return m.caches.get_instance_templates(region).has_value(); }, 10000));
      QVERIFY(!m.caches.get_instance_templates(region)->isEmpty());
      // The types are read without a wait of their own, so they must be in the cache as soon as
      // the templates can be seen there.
      QVERIFY(m.caches.get_instance_types(region) && !m.caches.get_instance_types(region)->isEmpty());
    } else {
      QVERIFY(QTest::qWaitFor([&] { return !bar->messages.isEmpty(); }, 10000));
      QCOMPARE(bar->messages.last(), Notifier::STATUS_BAR_ERROR_PREFIX + "Could not load the image templates of " +
                                         region->to_string() + " - An AWS account is needed for this region");
      QVERIFY(!m.caches.get_instance_templates(region));
      QVERIFY(!m.caches.get_instance_types(region));
    }
    QCOMPARE(boxes.texts(), QStringList{});
  }

  // After a regions change, each cloud region lacking a list loads silently, 250 ms apart; a region with both
  // lists and the local-container region are skipped.
  void loads_after_a_regions_change() {
    core_conf_glbl().cloud_config_list.set(
        {aws_conf("eu-west-1"), aws_conf("us-east-1"), aws_conf("us-west-2"), aws_conf("ap-south-1")});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    // Four AWS regions and the local-container region.
    QCOMPARE(m.get_region_list().size(), 5);
    m.caches.set_instance_templates(aws("us-east-1"), {a_template("img:1")});
    m.caches.set_instance_types(aws("us-east-1"), CloudInstances::all().mid(0, 1));
    m.caches.set_instance_templates(aws("us-west-2"), {a_template("img:1")});
    // An empty type list counts as lacking, so us-west-2 is loaded although its templates are
    // cached.
    m.caches.set_instance_types(aws("us-west-2"), {});
    m.mark();
    m.on_regions_changed();
    // One shot per region at most, 250 ms apart.
    QVERIFY(tavrix_test::timers_armed_before_fired((m.get_region_list().size() + 1) * 250));
    QCOMPARE(region_names(m.loads), (QStringList{aws("eu-west-1")->to_string(), aws("us-west-2")->to_string(),
                                                 aws("ap-south-1")->to_string()}));
    for (int i = 0; i < m.loads.size(); ++i) {
      // Skipped regions take up no slot: eu-west-1 is due at 250 ms, us-west-2 at 500 and
      // ap-south-1 at 750. Each may be 5 ms early or just under 200 ms late, so the first window
      // is 245 to 449 and the second starts at 495. Two loads fired together would miss one of
      // them.
      const qint64 due = (i + 1) * 250;
      QVERIFY2(m.loads[i].ms >= due - 5 && m.loads[i].ms < due + 200, qPrintable(QString::number(m.loads[i].ms)));
      QVERIFY(!m.loads[i].popup);
    }
  }

  // The service-configuration hand-back over two sign-ins, an AWS region and local containers.
  void k8s_refresh_hand_back_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("refresh_nodes");
    QTest::addColumn<QStringList>("tokens");  // stored afterwards
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("status_message");
    QTest::newRow("both answer, then every region refreshed")
        << QStringList{"ok", "ok"} << true << QStringList{"new-1", "new-2"} << true << false;
    QTest::newRow("both answer, no refresh asked")
        << QStringList{"ok", "ok"} << false << QStringList{"new-1", "new-2"} << true << false;
    QTest::newRow("nothing new: no announcement, still refreshed")
        << QStringList{"same", "same"} << true << QStringList{"old", "old"} << false << false;
    QTest::newRow("the first service fails: the second keeps its new token")
        << QStringList{"fail", "ok"} << true << QStringList{"old", "new-2"} << true << true;
    QTest::newRow("every service fails: nothing stored")
        << QStringList{"fail", "fail"} << true << QStringList{"old", "old"} << false << true;
  }
  void k8s_refresh_hand_back() {
    QFETCH(QStringList, script);
    QFETCH(bool, refresh_nodes);
    QFETCH(QStringList, tokens);
    QFETCH(bool, announced);
    QFETCH(bool, status_message);
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    store_k8s({"https://a.example.com", "https://b.example.com"});
    Manager& m = make();
    const QList<RegionPtr> regions = m.get_region_list();
    // Two service regions, one AWS region and the local containers. The services come first, which
    // the cast of the first two regions below relies on.
    QCOMPARE(regions.size(), 4);
    m.get_k8s_config_list();
    ScriptedK8sRefresh job(&owner_, script, refresh_nodes);
    run_job(job);
    bar->messages.clear();
    // Comes after the job has run, so the recorded times count from the hand-back alone.
    m.mark();
    m._refresh_k8s_config_async_finished(&job);
    // The regions' refreshes, 250 ms apart, and the region rebuild after a change.
    QVERIFY(tavrix_test::timers_armed_before_fired((regions.size() + 1) * 250));
    QCOMPARE(stored_tokens(), tokens);
    // Checks whether a change was announced, not how often.
    QCOMPARE(m.k8s_changed > 0, announced);
    if (status_message) {
      // One message even when both services failed.
      QCOMPARE(bar->messages.size(), 1);
      QCOMPARE(bar->messages.first(),
               Notifier::STATUS_BAR_ERROR_PREFIX + CloudAppManager::K8S_REFRESH_ERROR_INTRO + " - service unreachable");
    } else {
      QCOMPARE(bar->messages, QStringList{});
    }
    QCOMPARE(boxes.texts(), QStringList{});
    // The services' regions use what their service answered.
    for (int i = 0; i < 2; ++i) {
      // These objects were fetched before the hand-back, so the new token has to show up in the
      // existing regions and not just in rebuilt ones.
      auto region = std::dynamic_pointer_cast<K8sRegion>(regions[i]);
      QCOMPARE(region->k8s_config()->refresh_token().value_or("none"), tokens[i]);
    }
    if (!refresh_nodes) {
      QCOMPARE(m.refreshes.size(), 0);
      return;
    }
    // All four regions are expected in list order, whether or not their service answered.
    QStringList expected;
    for (const RegionPtr& r : regions) expected << r->to_string();
    QCOMPARE(region_names(m.refreshes), expected);
    for (int i = 0; i < m.refreshes.size(); ++i) {
      const qint64 due = (i + 1) * 250;
      QVERIFY2(m.refreshes[i].ms >= due - 5 && m.refreshes[i].ms < due + 200,
               qPrintable(QString::number(m.refreshes[i].ms)));
      QVERIFY(!m.refreshes[i].popup);
    }
  }

  // A token rotated on each refresh is saved each time, also when the sign-ins held are the regions' own.
  void rotated_tokens_are_saved_every_time() {
    store_k8s({"https://a.example.com"});
    Manager& m = make();
    m.get_k8s_config_list();
    for (const QString& prefix : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
      // Each round has a new job whose counter starts at zero, so the rounds save "first-1",
      // "second-1" and "third-1". A round that saved nothing would show the token of the round
      // before.
      ScriptedK8sRefresh job(&owner_, {"ok"}, false, prefix);
      run_job(job);
      m._refresh_k8s_config_async_finished(&job);
      // Checked before any timer gets to run, so the token has to be saved within the slot itself.
      QCOMPARE(stored_tokens(), QStringList{prefix + "-1"});
      QVERIFY(tavrix_test::timers_armed_before_fired(750));  // the region rebuild after the change, 500 ms on
    }
  }

  // Start-up runs the refresh for real: harmless without a sign-in, and with one (no service in this build)
  // one status-bar message and the regions' workers refreshed all the same; never a pop-up.
  void start_up_data() {
    QTest::addColumn<bool>("sign_in");
    QTest::addColumn<int>("status_messages");
    QTest::newRow("fresh home") << false << 0;
    QTest::newRow("a service sign-in") << true << 1;
  }
  void start_up() {
    QFETCH(bool, sign_in);
    QFETCH(int, status_messages);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    if (sign_in) store_k8s({"https://a.example.com"});
    // The settings above were made after init() had reset the list, so it is reset once more for
    // the manager to start from them.
    CloudRegions::reset_region_list();
    Manager& m = make();
    QCOMPARE(boxes.texts(), QStringList{});
    int intro = 0;
    // Counts only messages that open with the refresh error's introduction, so other start-up
    // messages do not disturb the result.
    for (const QString& msg : bar->messages)
      intro += msg.startsWith(Notifier::STATUS_BAR_ERROR_PREFIX + CloudAppManager::K8S_REFRESH_ERROR_INTRO);
    QCOMPARE(intro, status_messages);
    // The manager only records here, so this is the number of refreshes start-up asked for: one
    // per region, also after the failed sign-in.
    QCOMPARE(region_names(m.refreshes).size(), m.get_region_list().size());
    QCOMPARE(stored_tokens(), sign_in ? QStringList{"old"} : QStringList{});
  }
};

QTEST_MAIN(TestCloudAppManagerCaches)
#include "tst_cloud_app_manager_caches.moc"
