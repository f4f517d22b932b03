// Launches by region kind through the manager, with the launch dialogs answered by the test: the online check,
// the missing cloud account, templates and sizes not loaded yet, cancelled and accepted dialogs.
#include <QtTest>

#include <QFile>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_node_jobs.h"
#include "common/cloud_fixture.h"
#include "dialogs/cloud_launch_dialog.h"
#include "dialogs/cloud_worker_config_dialog.h"
#include "dialogs/k8s_launch_dialog.h"
#include "dialogs/worker_source.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using RegionPtr = CloudAppManager::RegionPtr;

namespace {

using namespace cloud_fixture;

// The id doubles as the friendly name, so templates made here differ only in id and GPU flag;
// version and date are fixed.
InstanceTemplate tmpl(const QString& id, bool gpu = false) {
  InstanceTemplate t;
  t.instance_template_id = id;
  t.friendly_name = id;
  t.is_gpu = gpu;
  t.min_app_version = QStringLiteral("24.1.0");
  t.created_date = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
  return t;
}

class Manager : public CloudAppManager {
 public:
  QStringList launched;  // names of finished AWS launches
  // The name is stored before the base handler runs, so nothing the base does with the thread can
  // affect it. The cast is unchecked: it holds only while the threads passed here are
  // LaunchNodeThread objects.
  void _on_launch_finished(TVXThread* thread) override {
    launched << static_cast<LaunchNodeThread*>(thread)->instance_config->name;
    CloudAppManager::_on_launch_finished(thread);
  }
};

}  // namespace

class TestLaunchDispatch : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  QStringList dialogs;  // window titles of the launch dialogs run
  // Receives the open dialog and returns its result code; while it is empty, a dialog counts as
  // rejected. Tests assign lambdas that capture their locals by reference, so init() clears it
  // before the next test can call it.
  std::function<int(QDialog&)> answer_dialog;
  int settings_requests = 0;
  std::unique_ptr<Manager> mgr;

  // Replaces the manager and returns once its start-up has ended. Settings that start-up should
  // see must be stored before this call, and those it should not see after it.
  Manager& make() {
    mgr = std::make_unique<Manager>();
    // QVERIFY leaves the enclosing function with a plain return, which a function returning a
    // reference cannot do, hence the lambda. On failure the test is marked failed, but make()
    // itself runs on.
    [&] { QVERIFY(start_up_ended(*mgr)); }();
    // Boxes shown during start-up are dropped, so the exact comparisons in the tests see only what
    // the launch itself showed.
    boxes.clear();
    return *mgr;
  }
  static RegionPtr aws() { return std::make_shared<AWSRegion>(QStringLiteral("us-east-1"), QStringLiteral("US East")); }
  static std::shared_ptr<K8sRegion> k8s() {
    return std::make_shared<K8sRegion>(
        std::make_shared<K8sConfig>(QStringLiteral("https://k8s.sim.local"), QStringLiteral("ann@sim.local")),
        QStringLiteral("k8s"), QStringLiteral("Tavrix Cloud"));
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    // The hook is static, so it serves every manager made in these tests, including the one the
    // factory creates. It captures this and must be taken out again before the test object goes,
    // which cleanupTestCase() does.
    CloudAppManager::exec_launch_dialog = [this](QDialog& d) {
      dialogs << d.windowTitle();
      return answer_dialog ? answer_dialog(d) : int(QDialog::Rejected);
    };
    session_state_glbl().signal_hub->connect_to_on_settings(
        [this](const QString&, const QString&) { ++settings_requests; });
  }
  // Every test starts with no account of either kind, the local container region enabled and no
  // dialog answer left over from the test before.
  void init() {
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(true);
    // Worker names count on from this number: 0 makes the next offered name Worker-1, which
    // aws_dialog() relies on.
    core_conf_glbl().cloud__latest_node_number.set(0);
    // Comes after the settings above, so that a list kept from the previous test's accounts is not
    // used again.
    CloudRegions::reset_region_list();
    boxes.clear();
    boxes.answers.clear();
    dialogs.clear();
    answer_dialog = nullptr;
    settings_requests = 0;
  }
  void cleanup() {
    // The manager's start-up refreshes run as its children: they end before it goes.
    if (mgr) {
      // findChildren() searches the whole object tree, so threads owned by a child of the manager
      // are waited for too.
      const auto jobs_running = [this] {
        const QList<QThread*> jobs = mgr->findChildren<QThread*>();
        return std::any_of(jobs.begin(), jobs.end(), [](QThread* t) { return t->isRunning(); });
      };
      // Destroying a QThread that still runs ends the process, so the manager is kept until its
      // threads have stopped, for at most 15 seconds.
      QVERIFY(QTest::qWaitFor([&] { return !jobs_running(); }, 15000));
    }
    mgr.reset();
    // The ids are taken before the stop, while the launcher still lists what it started. Each
    // process is then waited for, so none runs on into the next test.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }
  void cleanupTestCase() { CloudAppManager::exec_launch_dialog = nullptr; }

  // Offline (no region at all) every kind stops at the online question; no dialog opens.
  void not_online_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("aws") << "aws";
    QTest::newRow("k8s") << "k8s";
    QTest::newRow("local container") << "local container";
  }
  void not_online() {
    QFETCH(QString, kind);
    // init() has already emptied both account lists, so switching off the local container leaves
    // no region at all. It has to happen before make(), so that the manager starts up in that
    // state.
    core_conf_glbl().cloud__local_container_enabled.set(false);
    Manager& m = make();
    boxes.answers = {QMessageBox::No};
    const RegionPtr region = kind == "aws"   ? aws()
                             : kind == "k8s" ? RegionPtr(k8s())
                                             : RegionPtr(std::make_shared<LocalContainerRegion>());
    m.launch_with_dialog(region);
    // The comparison is with the whole list: after No, nothing else may be asked, not even the
    // missing-account question that an AWS region would otherwise lead to.
    QCOMPARE(boxes.titled(": "), QStringList{"Online: " + CloudAppManager::ONLINE_QUESTION});
    QVERIFY(dialogs.isEmpty());
  }

  // An AWS region without a saved account asks first, also when templates are cached; Yes opens the settings.
  void aws_without_an_account_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("settings");
    QTest::newRow("no") << int(QMessageBox::No) << 0;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
  }
  void aws_without_an_account() {
    QFETCH(int, answer);
    QFETCH(int, settings);
    Manager& m = make();
    const RegionPtr region = aws();
    m.caches.set_instance_templates(region, {tmpl("r/tavrix:1")});
    boxes.answers = {QMessageBox::StandardButton(answer)};
    m.launch_with_dialog(region, "ignored subtitle", "abc");
    QCOMPARE(boxes.titled(": "),
             QStringList{"Cloud setup: You need a cloud account activated for this feature (free tier "
                         "available)\n\nWould you like to open cloud settings to activate?"});
    // Polls while the event loop runs, so a settings request that arrives only after
    // launch_with_dialog() has returned is still counted.
    QTRY_COMPARE(settings_requests, settings);
    QVERIFY(dialogs.isEmpty());
  }

  // Not cached yet: the load starts, the user is told to retry, no dialog opens and nothing waits.
  void not_cached_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("templates");
    QTest::addColumn<bool>("types");
    QTest::addColumn<QString>("message");
    const QString k8s_msg = "Info: Loading available Cloud Worker types for Tavrix Cloud\n\nPlease retry in a moment.";
    const QString aws_msg = "Info: Loading available AWS instance types , please retry in a moment.";
    QTest::newRow("aws, nothing") << "aws" << false << false << aws_msg;
    QTest::newRow("k8s, nothing") << "k8s" << false << false << k8s_msg;
    // This row and the next each fill one of the two caches: a Kubernetes dialog needs both
    // templates and sizes, so either one missing gives the same message.
    QTest::newRow("k8s, templates without sizes") << "k8s" << true << false << k8s_msg;
    QTest::newRow("k8s, sizes without templates") << "k8s" << false << true << k8s_msg;
  }
  void not_cached() {
    QFETCH(QString, kind);
    QFETCH(bool, templates);
    QFETCH(bool, types);
    QFETCH(QString, message);
    // The account comes after start-up, so that the start-up's template loads leave this region alone.
    Manager& m = make();
    core_conf_glbl().cloud_config_list.set({aws_conf("us-east-1")});
    // Index 0 selects the account just stored. Without it the aws row would stop at the
    // missing-account question and never reach the template check.
    core_conf_glbl().cloud__default_config_index.set(0);
    const RegionPtr region = kind == "aws" ? aws() : RegionPtr(k8s());
    if (templates) m.caches.set_instance_templates(region, {tmpl("r/tavrix:1")});
    if (types) m.caches.set_instance_types(region, {CloudInstances::find("k8s", "small")});
    QElapsedTimer timer;
    timer.start();
    // The call has to come back while the load is still under way; the time limit below fails the
    // row if it waits for the load instead.
    m.launch_with_dialog(region);
    QVERIFY(timer.elapsed() < 1500);
    QVERIFY2(boxes.titled(": ").contains(message), qPrintable(boxes.titled(": ").join(" / ")));
    QVERIFY(dialogs.isEmpty());
  }

  // A cached Kubernetes region opens its dialog with the subtitle and the requested extension; a cancelled
  // dialog or one accepted without a size launches nothing and says nothing.
  void k8s_dialog_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("larger_capacity");
    QTest::newRow("cancelled") << int(QDialog::Rejected) << false;
    QTest::newRow("accepted without a size") << int(QDialog::Accepted) << true;
  }
  void k8s_dialog() {
    QFETCH(int, result);
    QFETCH(bool, larger_capacity);
    Manager& m = make();
    const auto region = k8s();
    // The matching template is second, so taking the first would fail. Its id holds two colons,
    // one before the registry port and one before the tag, so "abc" has to be found in the image
    // name tavrix-abc between them.
    m.caches.set_instance_templates(region, {tmpl("r/tavrix:1"), tmpl("localhost:5000/tavrix/tavrix-abc:1")});
    m.caches.set_instance_types(region, {CloudInstances::find("k8s", "small")});
    QString subtitle, chosen;
    answer_dialog = [&](QDialog& d) {
      // The cast to a reference throws if some other dialog was opened, so a wrong dispatch cannot
      // pass unnoticed.
      auto& k = dynamic_cast<K8sLaunchDialog&>(d);
      subtitle = k.ui.subtitle_label->text();
      chosen = k.selected_instance_template()->instance_template_id;
      // The larger-capacity entry is not a size. With it chosen, the dialog can be accepted and
      // still give the manager nothing to launch.
      if (larger_capacity) k.ui.instance_type_combo->setCurrentText(K8sLaunchDialog::USE_LARGER_CAPACITY);
      return result;
    };
    m.launch_with_dialog(region, "Needs ABC", "abc");
    QCOMPARE(dialogs, QStringList{"Start new Cloud Worker"});
    QCOMPARE(subtitle, "Needs ABC");
    QCOMPARE(chosen, "localhost:5000/tavrix/tavrix-abc:1");
    QCOMPARE(boxes.titled(": "), QStringList{});
  }

  // The local-container region goes straight to its launch: no dialog, subtitle and extension ignored.
  void local_container_opens_no_dialog() {
    Manager& m = make();
    // Only the absence of a dialog is checked. Threads and processes the launch may start are left
    // to cleanup().
    m.launch_with_dialog(CloudRegions::get_local_container_region(), "subtitle", "abc");
    QVERIFY(dialogs.isEmpty());
  }

  // Any other kind of region is a programming error.
  void unknown_region_kind() {
    Manager& m = make();
    QVERIFY_THROWS_EXCEPTION(NotSupportedError, m.launch_with_dialog(std::make_shared<LocalRegion>()));
  }

  // The AWS dialog: cancelled launches nothing; accepted launches what it shows and the counter moves on, so
  // the next dialog offers the next name; an account removed meanwhile is reported.
  void aws_dialog_data() {
    QTest::addColumn<QString>("answer");  // cancel, accept, accept after the account was removed
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("accepted") << "accept";
    QTest::newRow("account removed") << "removed";
  }
  void aws_dialog() {
    QFETCH(QString, answer);
    // Stored before make(), unlike in not_cached(), so that the manager's own region list contains
    // the AWS region looked up below.
    core_conf_glbl().cloud_config_list.set({aws_conf("us-east-1")});
    core_conf_glbl().cloud__default_config_index.set(0);
    Manager& m = make();
    RegionPtr region;
    for (const RegionPtr& r : m.get_region_list())
      if (r->is_aws()) region = r;
    QVERIFY(region);
    m.caches.set_instance_templates(region, {tmpl("r/tavrix:1"), tmpl("r/tavrix-gpu:1", true)});
    QString offered;
    answer_dialog = [&](QDialog& d) {
      auto& c = dynamic_cast<CloudLaunchDialog&>(d);
      // Read before any answer is given, so the offered name is checked in all three rows.
      offered = c.entered_name();
      if (answer == "cancel") return int(QDialog::Rejected);
      // findText() matches the whole text exactly and gives -1 when nothing matches, which would
      // leave the combo without a selection.
      c.ui.instance_type_combo->setCurrentIndex(c.ui.instance_type_combo->findText("2x | t3.small"));
      // The account goes while the dialog is open, after the check that let it open. The launch
      // must therefore look for the account again once the dialog is accepted.
      if (answer == "removed") {
        core_conf_glbl().cloud_config_list.set({});
        core_conf_glbl().cloud__default_config_index.set(-1);
      }
      return int(QDialog::Accepted);
    };
    m.launch_with_dialog(region);
    QCOMPARE(dialogs, QStringList{"Start new AWS Cloud Worker"});
    QCOMPARE(offered, "Worker-1");
    if (answer == "cancel") {
      QCOMPARE(boxes.titled(": "), QStringList{});
      // A cancelled dialog uses up no number, so Worker-1 would be offered again.
      QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), 0);
      return;
    }
    if (answer == "removed") {
      QCOMPARE(boxes.titled(": "), QStringList{"Error: You must configure a cloud configuration first. Please open "
                                               "settings/preferences to enter your cloud credentials."});
      QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), 0);
      return;
    }
    // Checked before waiting for the launch to finish: the number is taken when the launch starts,
    // so a second dialog opened meanwhile does not offer the same name.
    QCOMPARE(core_conf_glbl().cloud__latest_node_number.get(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !m.launched.isEmpty(); }, 30000));
    QCOMPARE(m.launched, QStringList{"Worker-1"});
    // From here on dialogs only report their name and are cancelled. With the counter at 1, the
    // next name is Worker-2.
    answer_dialog = [&](QDialog& d) {
      offered = dynamic_cast<CloudLaunchDialog&>(d).entered_name();
      return int(QDialog::Rejected);
    };
    m.launch_with_dialog(region);
    QCOMPARE(offered, "Worker-2");
    // A finished launch is not yet a ready worker, so the ready message gets a wait of its own.
    // The box texts are joined because other boxes may stand before it.
    const bool ready = QTest::qWaitFor(
        [&] { return boxes.titled(": ").join("|").contains("Your Cloud Worker is ready: Worker-1"); }, 30000);
    QVERIFY2(ready, qPrintable(boxes.titled(": ").join(" / ")));
  }

  // The application hands Start New of the worker configuration dialog to the manager's launch.
  void worker_configuration_start_new_reaches_the_manager() {
    TabKindRegistry registry;
    register_tab_kinds(registry);
    install_feature_services();
    QVERIFY(WorkerSource::installed());
    // Held here and not in mgr, so cleanup() neither waits for this manager nor deletes it. The
    // test waits for its start-up and destroys it itself.
    std::unique_ptr<CloudAppManager> manager(CloudAppManagerFactory::create_singleton(nullptr));
    QVERIFY(start_up_ended(*manager));
    boxes.clear();
    boxes.answers = {QMessageBox::No};
    // No account is stored, so a launch that reaches the manager stops at its cloud setup
    // question. That single box proves the path from WorkerSource without launching anything.
    WorkerSource::get().launch_with_dialog(aws());
    QCOMPARE(boxes.titled(": ").size(), 1);
    QVERIFY(boxes.titled(": ").first().startsWith("Cloud setup: "));
    // Destroying the manager must also clear the factory's record of it, or find_singleton() would
    // hand out a dangling pointer.
    manager.reset();
    QVERIFY(!CloudAppManagerFactory::find_singleton());
  }
};

QTEST_MAIN(TestLaunchDispatch)
#include "tst_launch_dispatch.moc"
