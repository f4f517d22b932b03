#include <QtTest>

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <atomic>
#include <thread>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_node_jobs.h"
#include "cloud/k8s_login_dialog.h"
#include "common/cloud_fixture.h"
#include "dialogs/activity_log_dialog.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "support/box_recorder.h"
#include "support/lock_holder.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_cloud_node.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using RegionPtr = CloudAppManager::RegionPtr;

namespace {

// A sign-in dialog that answers with a function; init puts the default (none installed) back.
void set_k8s_login(std::function<K8sLoginDialog::K8sConfigPtr(QWidget*, const K8sLoginDialog::K8sConfigPtr&)> answer) {
  struct FunctionK8sLogin : K8sLoginDialog {
    std::function<K8sConfigPtr(QWidget*, const K8sConfigPtr&)> answer;
    K8sConfigPtr ask(QWidget* parent, const K8sConfigPtr& current) override { return answer(parent, current); }
  };
  static FunctionK8sLogin login;
  login.answer = std::move(answer);
  K8sLoginDialog::install(&login);
}

using namespace cloud_fixture;

std::shared_ptr<K8sConfig> k8s(const QString& host, const QString& email, const QString& token = "t1") {
  return std::make_shared<K8sConfig>(host, email, token);
}

void store_k8s(const QList<std::shared_ptr<K8sConfig>>& list) {
  QList<QVariantMap> maps;
  for (const auto& c : list) maps << c->to_map();
  core_conf_glbl().k8s_config_list.set(maps);
}

// A main window whose tab registry lists the given worksheets; the session state reads them from it.
struct WorksheetsWindow : QMainWindow {
  struct Bar : QStatusBar {
    AppState* session_state = nullptr;
  };
  struct Registry : WsmListProvider {
    QList<std::shared_ptr<WorksheetManager>> managers;
    QList<std::shared_ptr<WorksheetManager>> get_active_wsm_list() const override { return managers; }
  };
  WorksheetsWindow() : toolbar(addToolBar("main")), statusbar(new Bar), tab_holder(new QTabWidget) {
    menubar = menuBar();
    setStatusBar(statusbar);
    setCentralWidget(tab_holder);
    tab_registry = std::make_unique<Registry>();
  }
  QToolBar* toolbar;
  QMenuBar* menubar = nullptr;
  Bar* statusbar;
  QTabWidget* tab_holder;
  bool is_dark_mode = false;
  std::unique_ptr<Registry> tab_registry;
};

// The manager with its refresh jobs recorded as they finish.
class Manager : public CloudAppManager {
 public:
  struct Finished {
    QString region;
    std::optional<int> initial_sleep;
    bool pop_up_error;
    bool success;
  };
  QList<Finished> finished;
  int regions_changed = 0;
  int k8s_changed = 0;
  QList<QThread*> regions_changed_threads;
  QList<RegionPtr> nodes_changed;

  Manager() {
    events.connect_regions_changed(this, [this] { ++regions_changed; });
    // Direct: records the thread that emitted.
    connect(
        &events, &CloudAppManagerEvents::_on_regions_changed, this,
        [this] { regions_changed_threads << QThread::currentThread(); }, Qt::DirectConnection);
    events.connect_cloud_nodes_changed(this, [this](const RegionPtr& r) { nodes_changed << r; });
    connect(&events, &CloudAppManagerEvents::_on_k8s_config_changed, this, [this] { ++k8s_changed; });
  }
  using CloudAppManager::_on_start_active_regions_refreshing_nodes;
  using CloudAppManager::_on_start_all_regions_refreshing_nodes;

  struct Launched {
    QStringList settings;
    bool vendor_wait;
    QString name;
  };
  QList<Launched> launched;

  void _on_launch_finished(TVXThread* thread) override {
    auto* job = static_cast<LaunchNodeThread*>(thread);
    launched.append({job->instance_config->launch_instance_settings.keys(), job->wait_until_cloud_provider_ready,
                     job->instance_config->name});
    CloudAppManager::_on_launch_finished(thread);
  }

 protected:
  void _on_refresh_nodes_finished(TVXThread* thread) override {
    auto* job = static_cast<RefreshNodesThread*>(thread);
    finished.append({job->region->to_string(), job->initial_sleep, job->pop_up_error, job->op_result.success});
    CloudAppManager::_on_refresh_nodes_finished(thread);
  }
};

}  // namespace

class TestCloudAppManager : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  RecordingBar* bar = nullptr;
  std::unique_ptr<Manager> mgr;

  // A manager over the configuration as the test set it; start-up refreshes have run.
  Manager& make() {
    mgr = std::make_unique<Manager>();
    [&] { QVERIFY(start_up_ended(*mgr)); }();
    return *mgr;
  }
  // Lets the running jobs end, with what their hand-backs started.
  void settle() { QVERIFY(jobs_ended()); }
  RegionPtr local_container() { return CloudRegions::get_local_container_region(); }
  RegionPtr aws(const QString& name) { return CloudRegions::find(QStringLiteral("AWS"), name); }

  std::shared_ptr<CloudNode> launch_local() {
    LaunchNodeArgs a;
    a.region = local_container();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    auto [node, r] = api_manager_glbl().launch_node(a);
    if (!r.success) qWarning() << r.msg << r.details;
    return node;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    bar = new RecordingBar;
    session_state_glbl().statusbar = bar;
  }
  void init() {
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(false);
    core_conf_glbl().sim__service_autostart.set(true);
    CloudRegions::reset_region_list();
    K8sLoginDialog::install(nullptr);
    recorder.clear();
    recorder.answers.clear();
    bar->messages.clear();
  }
  void cleanup() {
    mgr.reset();
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }
  void cleanupTestCase() { delete bar; }

  // Handlers get the region object emitted; disconnecting an unknown or spent connection is harmless and
  // leaves the others connected.
  void events_connect_and_disconnect() {
    CloudAppManagerEvents ev;
    QObject ctx;
    QList<RegionPtr> a, b;
    auto ca = ev.connect_cloud_nodes_changed(&ctx, [&](const RegionPtr& r) { a << r; });
    ev.connect_cloud_nodes_changed(&ctx, [&](const RegionPtr& r) { b << r; });
    ev.disconnect_cloud_nodes_changed(ca);
    ev.disconnect_cloud_nodes_changed(ca);
    ev.disconnect_regions_changed(QMetaObject::Connection());
    const RegionPtr region = aws("us-east-1");
    ev.on_cloud_nodes_changed(region);
    QVERIFY(a.isEmpty());
    QCOMPARE(b.size(), 1);
    QVERIFY(b.first() == region);
    QVERIFY(!CloudNodeState("i-1").last_warned_on_low_capacity);
  }

  // Start-up: both timers run with their periods; a second start keeps them; the caches are empty.
  void construction_and_timers() {
    Manager& m = make();
    QVERIFY(m._all_regions_auto_refresh_nodes_timer && m._active_regions_auto_refresh_nodes_timer);
    QTimer* all = m._all_regions_auto_refresh_nodes_timer;
    QCOMPARE(all->interval(), 600000);
    QCOMPARE(m._active_regions_auto_refresh_nodes_timer->interval(), 53000);
    QVERIFY(all->isActive() && m._active_regions_auto_refresh_nodes_timer->isActive());
    m.start_auto_refresh();
    QVERIFY(m._all_regions_auto_refresh_nodes_timer == all);
    QCOMPARE(m.findChildren<QTimer*>().size(), 2);
    QVERIFY(!m.pages.loading_node_logs);
    QVERIFY(!m.caches.get_instance_templates(aws("us-east-1")));
    QVERIFY(!m.caches._get_cached_nodes(aws("us-east-1")));
    // Two region objects of one key share the entry.
    m.caches.set_instance_types(CloudRegions::find("AWS", "us-east-1"), {CloudInstances::find("AWS", "m5.xlarge")});
    QCOMPARE(m.caches.get_instance_types(aws("us-east-1"))->size(), 1);
    CloudNodeState s("i-9");
    s.last_warned_on_low_capacity = QDateTime::currentDateTime();
    m.caches.update_cloud_node_state(s);
    QVERIFY(m.caches.get_cloud_node_state("i-9").last_warned_on_low_capacity);
    QVERIFY(!m.caches.get_cloud_node_state("i-8").last_warned_on_low_capacity);
  }

  void region_list_data() {
    QTest::addColumn<int>("k8s_count");
    QTest::addColumn<QStringList>("aws_regions");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("announced");
    QTest::newRow("every kind") << 2 << QStringList{"eu-west-1"} << true
                                << QStringList{"k8s:k8s", "k8s:k8s", "AWS:eu-west-1", "local:local-container"} << 1;
    QTest::newRow("nothing") << 0 << QStringList{} << false << QStringList{} << 0;
    QTest::newRow("unknown region and a repeated one") << 0 << QStringList{"us-east-1", "nowhere-9", "us-east-1"}
                                                       << false << QStringList{"AWS:us-east-1", "AWS:us-east-1"} << 1;
    QTest::newRow("only local containers") << 0 << QStringList{} << true << QStringList{"local:local-container"} << 1;
  }
  // The first build: services, then AWS accounts in their order, then local containers; announced once unless
  // empty; a second read does not rebuild.
  void region_list() {
    QFETCH(int, k8s_count);
    QFETCH(QStringList, aws_regions);
    QFETCH(bool, local);
    QFETCH(QStringList, expected);
    QFETCH(int, announced);
    QList<std::shared_ptr<K8sConfig>> list;
    for (int i = 0; i < k8s_count; ++i) list << k8s("https://svc.example.com", QStringLiteral("u%1@x.org").arg(i));
    store_k8s(list);
    QList<QVariantMap> confs;
    for (const QString& r : aws_regions) confs << aws_conf(r);
    core_conf_glbl().cloud_config_list.set(confs);
    core_conf_glbl().cloud__local_container_enabled.set(local);
    Manager& m = make();
    m._region_list.reset();  // the start-up build announced before the test could listen: build again
    m.regions_changed = 0;
    const auto regions = m.get_region_list();
    QCOMPARE(m.regions_changed, announced);  // before the call returned
    QStringList got;
    for (const auto& r : regions) got << r->cloud + ":" + (r->is_k8s() ? QStringLiteral("k8s") : r->name);
    QCOMPARE(got, expected);
    QCOMPARE(m.regions_changed, announced);
    QCOMPARE(m.wn_active(), !expected.isEmpty());
    m.refresh_regions();  // an equal list: nothing stored, nothing announced
    QCOMPARE(m.regions_changed, announced);
  }

  // Switching local containers off shortens the list, which is stored and announced; the priority filter keeps
  // services and local containers only, in a new list.
  void region_list_changes_and_filter() {
    store_k8s({k8s("https://svc.example.com", "a@x.org")});
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    QCOMPARE(m.get_region_list().size(), 3);
    const auto priority = m.get_region_list(true);
    QCOMPARE(priority.size(), 2);
    QVERIFY(priority.at(0)->is_k8s() && priority.at(1)->is_local_container());
    QCOMPARE(m.get_region_list().size(), 3);
    const int before = m.regions_changed;
    core_conf_glbl().cloud__local_container_enabled.set(false);
    m.refresh_regions();
    QCOMPARE(m.get_region_list().size(), 2);
    QCOMPARE(m.regions_changed, before + 1);
  }

  // Storing a region list, an equal one included, compares and stores under the list's lock: with the lock kept
  // by another thread it fails after the 3-second time-out and leaves the stored list.
  void set_region_list_takes_the_lock_data() {
    QTest::addColumn<bool>("equal");
    QTest::newRow("equal list") << true;
    QTest::newRow("shorter list") << false;
  }
  void set_region_list_takes_the_lock() {
    QFETCH(bool, equal);
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const QList<RegionPtr> stored = m.get_region_list();
    QCOMPARE(stored.size(), 2);
    const QList<RegionPtr> next = equal ? stored : stored.mid(0, 1);
    {
      tavrix_test::LockHolder holder(m._region_list_lock);
      QElapsedTimer timer;
      timer.start();
      QVERIFY_THROWS_EXCEPTION(LockTimeoutError, m.set_region_list(next));
      QVERIFY(timer.elapsed() >= 2900);
    }
    QCOMPARE(m.get_region_list(), stored);
  }

  // A job storing region lists while the user-interface thread reads them: every read gives one whole list.
  void region_list_read_while_stored() {
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1"), aws_conf("us-east-1")});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const QList<RegionPtr> full = m.get_region_list();
    QCOMPARE(full.size(), 3);
    const QList<RegionPtr> part = full.mid(0, 1);
    std::atomic<bool> done{false};
    std::thread job([&] {
      for (int i = 0; i < 2000; ++i) m.set_region_list(i % 2 ? full : part);
      done = true;
    });
    int reads = 0;
    bool whole = true;
    while (!done || reads == 0) {
      const qsizetype size = m.get_region_list().size();
      whole = whole && (size == full.size() || size == part.size());
      ++reads;
    }
    job.join();
    QVERIFY(whole);
    QCOMPARE(m.get_region_list(), full);
    QCoreApplication::processEvents();  // the announcements the job queued
  }

  void preferred_regions_data() {
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QStringList>("aws_regions");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("k8s_email");  // "" = none
    QTest::addColumn<QString>("preferred");  // to_string of the preferred region, "none"
    const QString hosted = CoreDef::SAAS_SERVICE_URL;
    QTest::newRow("hosted, own") << QStringList{hosted, "https://own.example.com"} << QStringList{} << false
                                 << "u1@x.org"
                                 << "k8s";
    QTest::newRow("own 1, own 2") << QStringList{"https://a.example.com", "https://b.example.com"} << QStringList{}
                                  << false << "u0@x.org"
                                  << "k8s";
    QTest::newRow("hosted 1, hosted 2") << QStringList{hosted, hosted + "/two"} << QStringList{} << false << "u1@x.org"
                                        << "k8s";
    QTest::newRow("aws first") << QStringList{} << QStringList{"eu-west-1", "us-east-1"} << true << ""
                               << "AWS:eu-west-1";
    QTest::newRow("local only") << QStringList{} << QStringList{} << true << ""
                                << "local-container:local-container";
    QTest::newRow("empty") << QStringList{} << QStringList{} << false << ""
                           << "none";
  }
  void preferred_regions() {
    QFETCH(QStringList, hosts);
    QFETCH(QStringList, aws_regions);
    QFETCH(bool, local);
    QFETCH(QString, k8s_email);
    QFETCH(QString, preferred);
    // The choice needs no service: a hosted region's refresh fails at once instead of starting one on the
    // default port, which other tests may be using at the same time.
    core_conf_glbl().sim__service_autostart.set(false);
    QList<std::shared_ptr<K8sConfig>> list;
    for (int i = 0; i < hosts.size(); ++i) list << k8s(hosts[i], QStringLiteral("u%1@x.org").arg(i));
    store_k8s(list);
    QList<QVariantMap> confs;
    for (const QString& r : aws_regions) confs << aws_conf(r);
    core_conf_glbl().cloud_config_list.set(confs);
    core_conf_glbl().cloud__local_container_enabled.set(local);
    Manager& m = make();
    const auto k = m.get_preferred_k8s_region();
    QCOMPARE(k ? k->k8s_config()->email() : QString(), k8s_email);
    const auto p = m.get_preferred_region();
    const QString got = !p ? QStringLiteral("none") : p->is_k8s() ? QStringLiteral("k8s") : p->to_string();
    QCOMPARE(got, preferred);
  }

  // A first build on a job's thread announces on the user-interface thread.
  void first_build_on_a_job_thread_announces_on_the_ui_thread() {
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    mgr = std::unique_ptr<Manager>(new Manager);
    // The start-up build ran already; make the next one a first build from another thread.
    Manager& m = *mgr;
    QVERIFY(start_up_ended(m));
    m.regions_changed_threads.clear();
    m._region_list.reset();
    std::thread t([&] { m.get_region_list(); });
    t.join();
    QVERIFY(QTest::qWaitFor([&] { return !m.regions_changed_threads.isEmpty(); }, 3000));
    QCOMPARE(m.regions_changed_threads, QList<QThread*>{qApp->thread()});
  }

  // The online check counts the regions built here.
  void verify_wn_is_active_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("aws");
    QTest::addColumn<bool>("active");
    QTest::newRow("nothing") << false << false << false;
    QTest::newRow("local containers") << true << false << true;
    QTest::newRow("an AWS account") << false << true << true;
  }
  void verify_wn_is_active() {
    QFETCH(bool, local);
    QFETCH(bool, aws);
    QFETCH(bool, active);
    core_conf_glbl().cloud__local_container_enabled.set(local);
    if (aws) core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    Manager& m = make();
    recorder.clear();
    recorder.answers = {QMessageBox::No};
    QCOMPARE(m.verify_wn_is_active(), active);
    QCOMPARE(recorder.texts(), active ? QStringList{} : QStringList{CloudAppManager::ONLINE_QUESTION});
    recorder.clear();
    recorder.answers = {QMessageBox::No};
    QVERIFY(!m.verify_k8s_is_active());
    QCOMPARE(recorder.texts(),
             QStringList{active ? CloudAppManager::AI_SERVICE_QUESTION : CloudAppManager::ONLINE_QUESTION});
  }

  // Signing in from the question's settings goes on with the command at once; answering No, or closing the
  // settings without a sign-in, does not.
  void verify_k8s_is_active_after_the_settings_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("signs_in");
    QTest::addColumn<bool>("active");
    QTest::newRow("offline, signs in") << false << int(QMessageBox::Yes) << true << true;
    QTest::newRow("local containers, signs in") << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("settings closed without a sign-in") << true << int(QMessageBox::Yes) << false << false;
    QTest::newRow("answers No") << true << int(QMessageBox::No) << true << false;
  }
  void verify_k8s_is_active_after_the_settings() {
    QFETCH(bool, local);
    QFETCH(int, answer);
    QFETCH(bool, signs_in);
    QFETCH(bool, active);
    core_conf_glbl().cloud__local_container_enabled.set(local);
    Manager& m = make();
    int settings_opened = 0;
    const auto c = session_state_glbl().signal_hub->connect_to_on_settings([&](QString, QString) {
      ++settings_opened;
      if (signs_in) m.set_k8s_config_list({k8s("https://ai.example.com", "analyst@example.com")});
    });
    recorder.clear();
    recorder.answers = {QMessageBox::StandardButton(answer)};
    const bool result = m.verify_k8s_is_active();
    QObject::disconnect(c);
    QCOMPARE(result, active);
    QCOMPARE(settings_opened, answer == int(QMessageBox::Yes) ? 1 : 0);
    QCOMPARE(recorder.texts(),
             QStringList{local ? CloudAppManager::AI_SERVICE_QUESTION : CloudAppManager::ONLINE_QUESTION});
  }

  // Change detection over simulated workers: first sight, no change, readiness and dictionary changes made
  // in place, a replaced worker, an added one; an empty region is announced once.
  void change_detection() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const RegionPtr lc = local_container();
    const int start = m.nodes_changed.size();  // the start-up refresh announced the empty region
    QVERIFY(m.caches._get_cached_nodes(lc).has_value());
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start);

    auto a = launch_local();
    auto b = launch_local();
    QVERIFY(a && b);
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(lc).success);
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 1);
    QVERIFY(m.nodes_changed.last() == lc);
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 1);

    const auto node = m.find_node_by_instance_id(a->instance_id(), lc);
    node->set_ready(!node->ready());  // in place, as a reboot marks it
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 2);

    // Same count, one worker replaced by another (as after a terminate and a launch between two checks).
    auto announced = *m.caches._get_cached_nodes(lc);
    announced[1].instance_id = QStringLiteral("i-replaced");
    m.caches._set_region_nodes_hashset(lc, announced);
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 3);
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 3);

    QVERIFY(launch_local());
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(lc).success);
    m.on_cloud_nodes_changed(lc);
    QCOMPARE(m.nodes_changed.size(), start + 4);
    QCOMPARE(m.caches._get_cached_nodes(lc)->size(), 3);
  }

  // A lock held elsewhere for over 3 seconds: the check fails with a time-out, emits nothing, changes nothing.
  void lock_held_elsewhere() {
    Manager& m = make();
    const RegionPtr region = aws("us-east-1");
    tavrix_test::LockHolder holder(m.caches._region_nodes_hashset_lock);
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(LockTimeoutError, m.on_cloud_nodes_changed(region));
    QVERIFY(t.elapsed() >= 2900);
    holder.release();
    QVERIFY(m.nodes_changed.isEmpty());
    QVERIFY(!m.caches._get_cached_nodes(region));
  }

  // The 53-second tick refreshes only regions with announced workers, the 10-minute tick every region; all
  // without pop-ups. An AWS region without a default account fails plainly instead of asserting.
  void timer_ticks() {
    core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    store_k8s({k8s("https://svc.example.com", "a@x.org")});
    Manager& m = make();
    QVERIFY(QTest::qWaitFor([&] { return m.finished.size() == 3; }, 5000));
    const auto regions = m.get_region_list();
    QCOMPARE(regions.size(), 3);
    m.finished.clear();
    recorder.clear();
    m.caches._set_region_nodes_hashset(regions[2], {CloudAppManager::AnnouncedNode{}});
    m.caches._set_region_nodes_hashset(regions[1], {});
    m._on_start_active_regions_refreshing_nodes();
    QVERIFY(QTest::qWaitFor([&] { return m.finished.size() == 1; }, 5000));
    QCOMPARE(m.finished.first().region, regions[2]->to_string());
    m.finished.clear();
    m._on_start_all_regions_refreshing_nodes();
    QVERIFY(QTest::qWaitFor([&] { return m.finished.size() == 3; }, 5000));
    settle();
    QCOMPARE(m.finished.size(), 3);
    for (const auto& f : m.finished) QVERIFY(!f.pop_up_error);
    QCOMPARE(recorder.texts(), QStringList{});  // failures went to the status bar
    QVERIFY(bar->messages.join("\n").contains(RefreshNodesThread::NO_AWS_ACCOUNT));
  }

  void follow_up_window_data() {
    QTest::addColumn<bool>("aws_region");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("jobs");
    QTest::newRow("inside the window: one follow-up") << false << 30 << 2;
    QTest::newRow("window closed") << false << 0 << 1;
    QTest::newRow("failed: no follow-up, reported") << true << 30 << 1;
  }
  void follow_up_window() {
    QFETCH(bool, aws_region);
    QFETCH(int, window);
    QFETCH(int, jobs);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    m.finished.clear();
    recorder.clear();
    const RegionPtr region = aws_region ? aws("us-east-1") : local_container();
    m.refresh_nodes_async(region, window, 1);
    QVERIFY(QTest::qWaitFor([&] { return m.finished.size() == jobs; }, 8000));
    settle();
    QCOMPARE(m.finished.size(), jobs);
    QCOMPARE(m.finished.last().initial_sleep, std::optional<int>(1));
    if (jobs == 2) QVERIFY(m.finished.last().pop_up_error);
    QCOMPARE(recorder.texts().size(), aws_region ? 1 : 0);
    if (aws_region) QVERIFY(recorder.texts().first().contains(RefreshNodesThread::NO_AWS_ACCOUNT));
    m.refresh_nodes_async(nullptr);
    settle();
    QCOMPARE(m.finished.size(), jobs);
  }

  void k8s_lists_same_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("same");
    QTest::newRow("none, none") << 0 << true;
    QTest::newRow("none, empty") << 1 << false;
    QTest::newRow("empty, empty") << 2 << true;
    QTest::newRow("same sign-ins, same settings") << 3 << true;
    QTest::newRow("same sign-in, new token") << 4 << false;
    QTest::newRow("another order") << 5 << false;
    QTest::newRow("different length") << 6 << false;
  }
  void k8s_lists_same() {
    QFETCH(int, kind);
    QFETCH(bool, same);
    using L = std::optional<CloudAppManager::K8sConfigList>;
    auto a1 = k8s("https://a.example.com", "a@x.org");
    auto b1 = k8s("https://b.example.com", "b@x.org");
    const QList<std::pair<L, L>> cases = {
        {L(), L()},
        {L(), L(CloudAppManager::K8sConfigList{})},
        {L(CloudAppManager::K8sConfigList{}), L(CloudAppManager::K8sConfigList{})},
        {L({a1, b1}), L({a1->clone(), b1->clone()})},
        {L({a1, b1}), L({k8s("https://a.example.com", "a@x.org", "t2"), b1})},
        {L({a1, b1}), L({b1, a1})},
        {L({a1}), L({a1, b1})},
    };
    QCOMPARE(CloudAppManager::_are_k8s_config_lists_same(cases[kind].first, cases[kind].second), same);
  }

  // The first read loads and announces once; a set of equal settings does nothing; a renewed token is written
  // and announced; a merge after a new sign-in replaces the first matching entry and is written and announced.
  void k8s_config_list_store_and_merge() {
    store_k8s({k8s("https://a.example.com", "a@x.org"), k8s("https://b.example.com", "b@x.org")});
    Manager& m = make();
    const int loaded = m.k8s_changed + 1;
    const auto list = m.get_k8s_config_list();
    QCOMPARE(list.size(), 2);
    QCOMPARE(m.k8s_changed, loaded);
    QVERIFY(m.get_k8s_config_list().first() == list.first());
    QCOMPARE(m.k8s_changed, loaded);
    m.set_k8s_config_list({list[0]->clone(), list[1]->clone()});
    QCOMPARE(m.k8s_changed, loaded);

    m.set_k8s_config_list({k8s("https://a.example.com", "a@x.org", "t2"), list[1]});
    QCOMPARE(m.k8s_changed, loaded + 1);
    QCOMPARE(K8sConfig::from_map(core_conf_glbl().k8s_config_list.get().at(0))->refresh_token(), QString("t2"));

    auto renewed = k8s("https://a.example.com", "a@x.org", "t3");
    m._add_to_k8s_config(list[0], renewed);
    QCOMPARE(m.k8s_changed, loaded + 2);
    QVERIFY(m.get_k8s_config_list().at(0) == renewed);
    QCOMPARE(K8sConfig::from_map(core_conf_glbl().k8s_config_list.get().at(0))->refresh_token(), QString("t3"));
    m._add_to_k8s_config(k8s("https://c.example.com", "c@x.org"), k8s("https://c.example.com", "c@x.org", "x"));
    QCOMPARE(m.k8s_changed, loaded + 2);
    QCOMPARE(m.get_k8s_config_list().size(), 2);
  }

  // Signing in again: a new sign-in is merged, given to the region and the region refreshed; a cancelled one
  // changes nothing; without the sign-in dialog the application installs it is an internal error.
  void request_k8s_login() {
    store_k8s({k8s("https://a.example.com", "a@x.org")});
    Manager& m = make();
    auto region = std::dynamic_pointer_cast<K8sRegion>(m.get_k8s_region_list().first());
    QVERIFY(region);
    const auto old = region->k8s_config();
    recorder.clear();
    m.request_k8s_login(region);
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY2(recorder.texts().first().endsWith("internal error: no service sign-in dialog was installed"),
             qPrintable(recorder.texts().first()));
    QVERIFY(region->k8s_config() == old);

    set_k8s_login([](QWidget*, const CloudAppManager::K8sConfigPtr&) { return nullptr; });
    m.finished.clear();
    m.request_k8s_login(region);
    settle();
    QVERIFY(m.finished.isEmpty());

    auto renewed = k8s("https://a.example.com", "a@x.org", "t9");
    set_k8s_login([&](QWidget*, const CloudAppManager::K8sConfigPtr& initial) {
      return initial && initial->email() == "a@x.org" ? renewed : nullptr;
    });
    m.request_k8s_login(region);
    QVERIFY(region->k8s_config() == renewed);
    QVERIFY(m.get_k8s_config_list().first() == renewed);
    QVERIFY(QTest::qWaitFor([&] { return m.finished.size() == 1; }, 5000));
  }

  // A refresh refused while the region's sign-in dialog is open (its queued events run meanwhile) opens no
  // second dialog; once it is closed, the next refusal asks again.
  void request_k8s_login_opens_one_dialog_per_region() {
    store_k8s({k8s("https://a.example.com", "a@x.org"), k8s("https://b.example.com", "b@x.org")});
    Manager& m = make();
    const auto regions = m.get_k8s_region_list();
    QCOMPARE(regions.size(), 2);
    auto a = std::dynamic_pointer_cast<K8sRegion>(regions.at(0));
    auto b = std::dynamic_pointer_cast<K8sRegion>(regions.at(1));
    QStringList opened;
    set_k8s_login([&](QWidget*, const CloudAppManager::K8sConfigPtr& initial) {
      opened << initial->host_url();
      if (opened.size() == 1) {
        m.request_k8s_login(a);
        m.request_k8s_login(b);
      }
      return CloudAppManager::K8sConfigPtr();
    });
    m.request_k8s_login(a);
    QCOMPARE(opened, QStringList({"https://a.example.com", "https://b.example.com"}));
    m.request_k8s_login(a);
    QCOMPARE(opened.size(), 3);
    set_k8s_login([&](QWidget*, const CloudAppManager::K8sConfigPtr&) -> CloudAppManager::K8sConfigPtr {
      throw std::runtime_error("dialog failed");
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.request_k8s_login(a));
    set_k8s_login([&](QWidget*, const CloudAppManager::K8sConfigPtr& initial) {
      opened << initial->host_url();
      return CloudAppManager::K8sConfigPtr();
    });
    m.request_k8s_login(a);
    QCOMPARE(opened.size(), 4);
  }

  void launch_completion_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("warm_up");
    QTest::newRow("aws worker ready") << "aws" << QStringList{"Your Cloud Worker is ready: Worker-7"} << true;
    QTest::newRow("local container ready") << "local" << QStringList{"Your Cloud Worker is ready."} << true;
    QTest::newRow("launch without a worker") << "no worker" << QStringList{"Could not launch Cloud Worker"} << false;
    // The refusal's cause leads, what failed follows.
    QTest::newRow("launch refused") << "refused" << QStringList{"The AWS access key is not valid"} << false;
  }
  // Launch completion hands a launched worker to the wait; the wait tells the user it is ready. A launch that
  // reports success without a worker is a failure; every path re-checks the region.
  void launch_completion() {
    QFETCH(QString, kind);
    QFETCH(QStringList, boxes);
    QFETCH(bool, warm_up);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    core_conf_glbl().cloud_config_list.set({aws_conf("us-east-1")});
    Manager& m = make();
    m.caches._region_nodes_hashset.clear();  // so that the re-check of the region announces it
    m.nodes_changed.clear();
    recorder.clear();
    bar->messages.clear();
    if (kind == "local") {
      auto node = launch_local();
      QVERIFY(node);
      m.start_wait_node_until_ready_thread(local_container(), node->instance_id(), {}, {}, node->name(), 1);
    } else {
      const RegionPtr region = aws("us-east-1");
      std::shared_ptr<CloudAuth> auth = std::make_shared<AWSCloudAuth>(KEY, kind == "refused" ? "wrong" : SECRET);
      auto config = std::make_shared<CloudInstanceConfig>();
      config->name = QStringLiteral("Worker-7");
      auto* job = new LaunchNodeThread(&m, region, auth, CloudInstances::find("AWS", "t3.small"), config, "ann", false,
                                       "Starting Cloud Worker is successful", "Could not launch Cloud Worker");
      if (kind == "no worker") {
        job->op_result = OPResult::ok();
        m._on_launch_finished(job);
        delete job;
      } else {
        job->start();
        QVERIFY(job->wait(30000));
        m._on_launch_finished(job);
        delete job;
      }
    }
    QVERIFY(QTest::qWaitFor([&] { return recorder.texts().size() >= boxes.size(); }, 20000));
    settle();
    QCOMPARE(recorder.texts().size(), boxes.size());
    QVERIFY2(recorder.texts().first().startsWith(boxes.first()), qPrintable(recorder.texts().first()));
    QCOMPARE(bar->messages.join("|").contains("warm up"), warm_up);
    QVERIFY(!m.nodes_changed.isEmpty());
  }

  void launch_aws_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("gpu_template");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bypass_and_user_conf");
    QTest::addColumn<QString>("wait_setting");  // "", "always", "never", "both"
    QTest::addColumn<bool>("vendor_wait");
    QTest::addColumn<QString>("popup");
    QTest::newRow("plain, default name") << "t3.small" << false << "Worker-7" << false << "" << false
                                         << "Starting Worker-7!\n\nIt should be ready in around 1-2 minutes.";
    QTest::newRow("gpu type, never wait, own name, bypass and user settings")
        << "g4dn.xlarge" << false << "analysis box" << true << "never" << false
        << "Starting analysis box!\n\nIt should be ready in around 1-2 minutes.";
    QTest::newRow("gpu template, both wait settings")
        << "t3.small" << true << "Worker-8" << false << "both" << true
        << "Starting GPU powered Worker-8!\n\nIt should be ready in around 3-4 minutes.";
  }
  // Launch settings, the vendor-wait rule, the counter and the pop-up; the launched worker is announced ready.
  void launch_aws() {
    QFETCH(QString, type);
    QFETCH(bool, gpu_template);
    QFETCH(QString, name);
    QFETCH(bool, bypass_and_user_conf);
    QFETCH(QString, wait_setting);
    QFETCH(bool, vendor_wait);
    QFETCH(QString, popup);
    core_conf_glbl().cloud_config_list.set({aws_conf("us-east-1")});
    core_conf_glbl().cloud__default_config_index.set(0);
    core_conf_glbl().network__bypass_ssl_verification.set(bypass_and_user_conf);
    if (bypass_and_user_conf) user_node_conf_glbl().user_settings__auto_shut_down_minutes.set(30);
    core_conf_glbl().cloud__always_wait_until_cloud_vendor_ready.set(wait_setting == "always" ||
                                                                     wait_setting == "both");
    core_conf_glbl().cloud__never_wait_until_cloud_vendor_ready.set(wait_setting == "never" || wait_setting == "both");
    Manager& m = make();
    recorder.clear();
    const int counter = core_conf_glbl().cloud__latest_node_number;
    auto tmpl = std::make_shared<InstanceTemplate>();
    tmpl->is_gpu = gpu_template;
    const auto conf = m.get_default_cloud_conf();
    QVERIFY(conf);
    m.launch_aws(aws("us-east-1"), conf->user_name, conf->cloud_auth(), CloudInstances::find("AWS", type), tmpl, 20,
                 name);
    QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), counter + (name.startsWith("Worker-") ? 1 : 0));
    QCOMPARE(recorder.texts().value(0), popup);
    QVERIFY(QTest::qWaitFor([&] { return recorder.texts().size() >= 2; }, 30000));
    QCOMPARE(recorder.texts().value(1), "Your Cloud Worker is ready: " + name);
    QCOMPARE(m.launched.size(), 1);
    QStringList expected{"app_ca.crt", "srv.crt", "srv.key"};
    if (bypass_and_user_conf) expected << "bypass_ssl_verification";
    QVERIFY(!bypass_and_user_conf || !user_node_conf_glbl().get_conf_text().isEmpty());
    if (!user_node_conf_glbl().get_conf_text().isEmpty()) expected << "user_node.conf";
    expected.sort();
    QCOMPARE(m.launched.first().settings, expected);
    QCOMPARE(m.launched.first().vendor_wait, vendor_wait);
    core_conf_glbl().network__bypass_ssl_verification.set(false);
    core_conf_glbl().cloud__always_wait_until_cloud_vendor_ready.set(false);
    core_conf_glbl().cloud__never_wait_until_cloud_vendor_ready.set(false);
    user_node_conf_glbl().user_settings__auto_shut_down_minutes.set(90);
  }

  // Without a default account the user is told and nothing starts.
  void launch_aws_without_an_account() {
    Manager& m = make();
    recorder.clear();
    const int counter = core_conf_glbl().cloud__latest_node_number;
    m.launch_aws(aws("us-east-1"), "ann", {}, CloudInstances::find("AWS", "t3.small"), {}, 20, "Worker-1");
    QCOMPARE(recorder.texts(),
             QStringList{"You must configure a cloud configuration first. Please open settings/preferences to "
                         "enter your cloud credentials."});
    QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), counter);
    settle();
    QVERIFY(m.launched.isEmpty());
    QVERIFY(m.finished.isEmpty());
  }

  // A local-container worker through reboot, stop, start and terminate: each operation's marks, questions and
  // readiness boxes; a refusal to terminate changes nothing.
  void worker_operations() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const RegionPtr lc = local_container();
    recorder.clear();
    m.start_or_reboot(nullptr, true);
    QCOMPARE(recorder.texts(), QStringList{"Cloud Worker is not selected, please select a Cloud Worker to reboot."});

    auto launched = launch_local();
    QVERIFY(launched);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, launched->instance_id(), {}, 1, false));
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(lc).success);
    const auto node = m.find_node_by_instance_id(launched->instance_id(), lc);
    QVERIFY(node && node->ready());
    m.on_cloud_nodes_changed(lc);
    recorder.clear();
    m.nodes_changed.clear();

    m.start_or_reboot(node, true);
    QVERIFY(!node->ready());
    QCOMPARE(m.nodes_changed.size(), 1);  // the not-ready mark is announced at once
    QVERIFY(QTest::qWaitFor([&] { return !recorder.texts().isEmpty(); }, 20000));
    QCOMPARE(recorder.texts(), QStringList{"Your Cloud Worker is ready."});

    recorder.clear();
    m.stop_node(node);
    QCOMPARE(recorder.texts(), QStringList{});  // no local SSD: no question
    QVERIFY(!node->ready());
    QVERIFY(QTest::qWaitFor([&] { return node->state() == NodeState::STOPPED; }, 20000));

    // Resumed for a command that waits for it (Move to Cloud): the command goes on with it once it is ready.
    std::shared_ptr<CloudNode> resumed;
    m.start_then(node, [&](const std::shared_ptr<CloudNode>& ready) { resumed = ready; });
    QVERIFY(QTest::qWaitFor([&] { return !recorder.texts().isEmpty(); }, 20000));
    QCOMPARE(recorder.texts(), QStringList{"Your Cloud Worker is ready."});
    QVERIFY(resumed && resumed->instance_id() == node->instance_id() && resumed->ready());

    recorder.clear();
    recorder.answers = {QMessageBox::No};
    m.terminate_node(node);
    QCOMPARE(recorder.texts(),
             QStringList{"Would you like to continue terminating cloud worker?\n\nPlease note that you will lose "
                         "the data on Cloud Worker's local disk."});
    QCOMPARE(recorder.titles().last(), QString("Terminating Cloud Worker"));
    settle();
    QVERIFY(node->can_be_terminated());
    recorder.answers = {QMessageBox::Yes};
    m.terminate_node(node);
    QVERIFY(QTest::qWaitFor([&] { return !node->can_be_terminated(); }, 20000));
    recorder.clear();
    m.terminate_node(node);
    QCOMPARE(recorder.texts(), QStringList{"Cloud Worker is already terminated."});
  }

  // Stop, reset and terminate name the open worksheets on the worker before they act; declined, nothing changes.
  void operations_name_the_worksheets_they_cut_off_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::newRow("stop") << "stop"
                          << "Stopping Cloud Worker";
    QTest::newRow("reset") << "reset"
                           << "Reset?";
    QTest::newRow("terminate") << "terminate"
                               << "Terminating Cloud Worker";
  }
  void operations_name_the_worksheets_they_cut_off() {
    QFETCH(QString, operation);
    QFETCH(QString, title);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const RegionPtr lc = local_container();
    auto launched = launch_local();
    QVERIFY(launched);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, launched->instance_id(), {}, 1, false));
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(lc).success);
    const auto node = m.find_node_by_instance_id(launched->instance_id(), lc);
    QVERIFY(node && node->ready());
    auto sales = WorksheetManager::create(node);
    sales->set_tab_name("Sales");
    auto costs = WorksheetManager::create(node);
    costs->set_tab_name("Costs");
    auto local = WorksheetManager::create();
    local->set_tab_name("Local");
    WorksheetsWindow win;
    win.tab_registry->managers = {sales, local, costs};
    session_state_glbl().set_main_win(&win);
    const auto restore = qScopeGuard([&] {
      session_state_glbl().mainwnd = nullptr;
      session_state_glbl().statusbar = bar;
    });
    session_state_glbl().statusbar = bar;
    recorder.clear();
    recorder.answers = {QMessageBox::No};
    if (operation == "stop") m.stop_node(node);
    if (operation == "reset") m.reset_node(node);
    if (operation == "terminate") m.terminate_node(node);
    QCOMPARE(recorder.texts().size(), 1);
    QCOMPARE(recorder.titles().last(), title);
    QVERIFY2(recorder.texts().first().contains(
                 "These open worksheets run on this Cloud Worker and will be cut off from it:\n- Sales\n- Costs\n\n"),
             qPrintable(recorder.texts().first()));
    QVERIFY(!recorder.texts().first().contains("Local"));
    settle();
    QVERIFY(node->ready());
    QCOMPARE(node->state(), NodeState::RUNNING);
  }

  // Reset asks (default Yes), restarts the service and announces the not-ready mark; a worker that is not ready
  // is only told about. Replication reports its success in the status bar.
  void reset_and_replicate() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const RegionPtr lc = local_container();
    auto a = launch_local();
    auto b = launch_local();
    QVERIFY(a && b);
    for (const auto& n : {a, b})
      QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, n->instance_id(), {}, 1, false));
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(lc).success);
    const auto source = m.find_node_by_instance_id(a->instance_id(), lc);
    const auto target = m.find_node_by_instance_id(b->instance_id(), lc);
    QVERIFY(source->ready() && target->ready());
    m.on_cloud_nodes_changed(lc);
    m.nodes_changed.clear();
    recorder.clear();

    recorder.answers = {QMessageBox::No};
    m.reset_node(source);
    QCOMPARE(recorder.titles().last(), QString("Reset?"));
    QVERIFY(source->ready());
    QVERIFY(m.nodes_changed.isEmpty());
    recorder.answers = {QMessageBox::Yes};
    m.reset_node(source);
    QVERIFY(!source->ready());
    QCOMPARE(m.nodes_changed.size(), 1);
    QCOMPARE(recorder.texts().size(), 2);  // the two questions, no error
    m.reset_node(source);
    QCOMPARE(recorder.texts().last(),
             QString("Cloud Worker is not in ready state. Please wait until it is ready or reboot instead"));

    bar->messages.clear();
    m.replicate_node(target, source);
    QCOMPARE(bar->messages.value(0), QString("Replicating ..."));
    QVERIFY(QTest::qWaitFor(
        [&] { return bar->messages.join("|").contains("Replicating Cloud Worker finished successfully"); }, 20000));
    QCOMPARE(recorder.texts().size(), 3);
  }

  // The connection file is one argument whatever it holds; the shell line never contains it. The desktop's
  // default terminal comes before the common ones.
  void terminal_command_keeps_the_path_whole() {
    const QString path = QStringLiteral("/tmp/a dir/it's \"x\"; rm -rf y.sh");
    const QList<CloudWorkerPages::TerminalCommand> commands = CloudWorkerPages::ssh_terminal_commands(path);
    QStringList programs;
    for (const auto& c : commands) {
      programs << c.program;
      QCOMPARE(c.arguments.mid(c.arguments.size() - 4), (QStringList{"bash", "-c", "\"$0\"; exec bash", path}));
    }
    const qsizetype first = programs.indexOf("x-terminal-emulator");
    QVERIFY2(first >= 0 && first < programs.indexOf("gnome-terminal") && programs.contains("xterm"),
             qPrintable(programs.join(',')));
    const auto& gnome = commands[programs.indexOf("gnome-terminal")];
    QCOMPARE(gnome.arguments, (QStringList{"--", "bash", "-c", "\"$0\"; exec bash", path}));
  }

  // Service workers open Jupyter Lab and remind once how the terminal works; a local container whose terminal
  // cannot start is reported instead of "Opening terminal".
  void ssh_node() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    QStringList pages;
    const auto c = connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub, [&](QString svc, QString tab, auto, auto, QString, QString, QString tip,
                                              int) { pages << svc + "|" + tab + "|" + tip; });
    CloudNodeData d;
    d.name = "svc-1";
    d.instance_id = "k-1";
    auto k8s_node = std::make_shared<K8sCloudNode>(d);
    recorder.clear();
    m.pages.ssh_node(k8s_node);
    QCOMPARE(recorder.texts(), QStringList{"Please select a running Cloud Worker to use ssh connection"});
    k8s_node->set_ready(true);
    app_prefs_glbl().set_confirmation_settings__remind_how_k8s_terminal_works(true);
    recorder.clear();
    recorder.tick_checkbox = true;
    m.pages.ssh_node(k8s_node);
    recorder.tick_checkbox = false;
    m.pages.ssh_node(k8s_node);
    m.pages.mlflow_node(k8s_node);
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY(recorder.texts().first().startsWith("Please open the terminal using the Jupyter Launcher."));
    QCOMPARE(pages, (QStringList{"jupyter_lab|svc-1 notebook|jupyter notebook on svc-1",
                                 "jupyter_lab|svc-1 notebook|jupyter notebook on svc-1",
                                 "mlflow|svc-1 MLflow|MLflow UI on svc-1"}));
    QObject::disconnect(c);

    auto node = launch_local();
    QVERIFY(node);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tavrix_test::temp_dir("empty-bin").toUtf8());
    recorder.clear();
    bar->messages.clear();
    m.pages.ssh_node(node);
    qputenv("PATH", path);
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY(recorder.texts().first().contains("Could not open a terminal for Cloud Worker " + node->name()));
    for (const char* tried : {"x-terminal-emulator (not found)", "gnome-terminal (not found)", "xterm (not found)"})
      QVERIFY2(recorder.details().first().contains(tried), qPrintable(recorder.details().first()));
    QVERIFY(!bar->messages.join("|").contains("Opening terminal"));
  }

  // One log load at a time; the log dialog shows the worker's log and the flag clears when it ends.
  void busy_log_loads() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    Manager& m = make();
    const RegionPtr lc = local_container();
    auto node = launch_local();
    QVERIFY(node);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, node->instance_id(), {}, 1, false));
    QString shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<ActivityLogDialog*>(w); d && d->isVisible()) {
          shown = d->windowTitle();
          d->reject();
        }
      }
    });
    closer.start(50);
    recorder.clear();
    m.pages.get_node_logs(node);
    QVERIFY(m.pages.loading_node_logs);
    m.pages.get_node_logs(node);
    QCOMPARE(recorder.texts(), QStringList{"Already loading Cloud Worker logs, please retry again soon."});
    QVERIFY(QTest::qWaitFor([&] { return !m.pages.loading_node_logs && !shown.isEmpty(); }, 20000));
    QCOMPARE(shown, QString("Cloud Worker Log"));
    QCOMPARE(recorder.texts().size(), 1);
  }
};

QTEST_MAIN(TestCloudAppManager)
#include "tst_cloud_app_manager.moc"
