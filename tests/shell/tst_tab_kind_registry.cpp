/*
 * Checks that a registry turns a kind name into a tab through the factory registered under that
 * name, first by direct calls and then through a TabManager and the session's signal hub. The fake
 * tabs carry the name of the factory that made them, so a test can tell which registration
 * answered. Where a manager is used, the host window and the registry are declared before it and
 * so are destroyed after it. One box recorder serves the whole class and is emptied before each
 * test.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "explorer/exp2_tab.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/tab_requests.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "worksheet/ws_tab.h"

// Tabs built through the registry of tab kinds, on their own and through the tab manager.

namespace {

class FakeTab : public Tab {
 public:
  // An opening without an id gives the tab -1. A payload that is not a DataSourceTabPayload leaves
  // conn_conf null, so openings without a connection can be used too.
  FakeTab(const TabOpening& opening, QString made_by)
      : Tab(opening.tab_id.value_or(-1), opening.tab_name),
        conn_conf(opening.payload_as<DataSourceTabPayload>() ? opening.payload_as<DataSourceTabPayload>()->conn_conf
                                                             : nullptr),
        made_by(std::move(made_by)) {}
  bool open(const std::optional<QVariantMap>&) override { return opens; }
  SignalRegistry::ConnConfPtr conn_conf;
  QString made_by;
  bool opens = true;

 protected:
  void _create_widgets() override {}
  void _create_actions() override {}
};

// Adds nothing to FakeTab but a type of its own, which FakeKind has to reject even when made_by
// matches.
class OtherTab : public FakeTab {
 public:
  using FakeTab::FakeTab;
};

// A kind whose tabs say which factory made them; counts its calls.
class FakeKind : public TabFactory {
 public:
  explicit FakeKind(QString name, int* made = nullptr) : _name(std::move(name)), _made(made) {}
  std::unique_ptr<Tab> create(const TabOpening& opening) const override {
    // The counter is optional. create() is const, but it may still count because only the pointer
    // is a member, not the number it points to.
    if (_made) ++*_made;
    return Tab::create<FakeTab>(opening, _name);
  }
  bool is_kind_of(const Tab* tab) const override {
    const auto* fake = dynamic_cast<const FakeTab*>(tab);
    // Three conditions must hold: a FakeTab, not the derived OtherTab, and made by a factory of
    // this name. So two FakeKinds with different names do not recognise each other's tabs.
    return fake && !dynamic_cast<const OtherTab*>(tab) && fake->made_by == _name;
  }

 private:
  QString _name;
  int* _made;
};

// A Cloud Workers tab stand-in that counts the launches asked of it.
class LaunchingTab : public FakeTab {
  Q_OBJECT

 public:
  using FakeTab::FakeTab;
  // Q_INVOKABLE lets the method be called by its name through the meta-object, so a caller need
  // not know this type.
  Q_INVOKABLE void on_launch() { ++launches; }
  int launches = 0;
};

class LaunchingKind : public TabFactory {
 public:
  std::unique_ptr<Tab> create(const TabOpening& opening) const override {
    return Tab::create<LaunchingTab>(opening, QStringLiteral("cloud"));
  }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const LaunchingTab*>(tab); }
};

}  // namespace

class TestTabKindRegistry : public QObject {
  Q_OBJECT

 private:
  tavrix_test::BoxRecorder _boxes;

 private slots:
  // Qt Test runs init() before each test method; without the clearing, boxes of one test would be
  // counted in the next.
  void init() { _boxes.clear(); }

  void registered_kind_builds_and_recognises_its_tabs() {
    TabKindRegistry registry;
    registry.register_kind(QStringLiteral("fake"), std::make_unique<FakeKind>(QStringLiteral("first")));
    QVERIFY(registry.has_kind(QStringLiteral("fake")));
    QCOMPARE(registry.kinds(), QStringList{QStringLiteral("fake")});
    auto conn = std::make_shared<tavrixcore::InMemoryConnConf>();
    auto payload = std::make_shared<DataSourceTabPayload>();
    payload->conn_conf = conn;
    std::unique_ptr<Tab> tab =
        registry.create(QStringLiteral("fake"), {.tab_name = QStringLiteral("Seven"), .payload = payload, .tab_id = 7});
    auto* fake = dynamic_cast<FakeTab*>(tab.get());
    QVERIFY(fake);
    QCOMPARE(fake->tab_id, 7);
    QCOMPARE(fake->tab_name(), QStringLiteral("Seven"));
    // Both sides are brought to the same pointer type for QCOMPARE. What is compared is identity:
    // the tab must hold the very connection that was put in the payload.
    QCOMPARE(fake->conn_conf, SignalRegistry::ConnConfPtr(conn));
    QVERIFY(registry.is_kind(tab.get(), QStringLiteral("fake")));
    // No worksheet kind is registered here; asking about such a kind answers false instead of
    // throwing.
    QVERIFY(!registry.is_kind(tab.get(), TabKind::WORKSHEET));
    QVERIFY(!registry.is_kind(nullptr, QStringLiteral("fake")));
    // made_by is "first", as the registered factory expects, so only the type check can turn this
    // tab down.
    auto other = Tab::create<OtherTab>(TabOpening{.tab_name = QStringLiteral("Other"), .tab_id = 8}, QString("first"));
    QVERIFY(!registry.is_kind(other.get(), QStringLiteral("fake")));

    // A later registration under the same name takes over.
    registry.register_kind(QStringLiteral("fake"), std::make_unique<FakeKind>(QStringLiteral("second")));
    // Still one name: the second registration replaces the first instead of standing beside it.
    QCOMPARE(registry.kinds().size(), 1);
    auto again = registry.create(QStringLiteral("fake"), {.tab_name = QStringLiteral("Nine"), .tab_id = 9});
    QCOMPARE(dynamic_cast<FakeTab*>(again.get())->made_by, QStringLiteral("second"));
    // The question goes to the factory registered now. It is named "second" and the tab was made
    // by "first", so a tab built before the replacement is no longer recognised.
    QVERIFY(!registry.is_kind(tab.get(), QStringLiteral("fake")));
  }

  void unknown_kind_and_bad_registrations_fail_clearly() {
    TabKindRegistry registry;
    QVERIFY(!registry.has_kind(TabKind::CHART));
    QVERIFY(!registry.factory(TabKind::CHART));
    // Caught by hand instead of with the macro because the message is checked as well; QFAIL
    // leaves the test if nothing was thrown.
    try {
      registry.create(TabKind::CHART, {.tab_name = QStringLiteral("A graph"), .tab_id = 3});
      QFAIL("an unregistered kind was created");
    } catch (const UnknownTabKindError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No tab kind \"chart\" is registered"));
    }
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, registry.register_kind(QStringLiteral("fake"), nullptr));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             registry.register_kind(QString(), std::make_unique<FakeKind>(QStringLiteral("x"))));
    // Neither the null factory nor the empty name left an entry behind.
    QVERIFY(registry.kinds().isEmpty());
  }

  // The launcher's registration: the worksheet, the Explore tab and the chart, Cloud Workers, code, profile,
  // file-transfer, web page, service page, documentation and tutorial tabs.
  void application_registers_worksheet_and_explore() {
    TabKindRegistry registry;
    register_tab_kinds(registry);
    QStringList kinds{TabKind::CHART,    TabKind::CLOUD_WORKERS, TabKind::CODE,     TabKind::EXPLORE,
                      TabKind::EXT_SVC,  TabKind::FILE_TRANSFER, TabKind::HELP,     TabKind::PROFILE,
                      TabKind::TUTORIAL, TabKind::WEB_PAGE,      TabKind::WORKSHEET};
    // The list above follows the names of the constants, while kinds() is expected in the order of
    // their values.
    kinds.sort();
    QCOMPARE(registry.kinds(), kinds);
    // For these two kinds the factory type matters, not just the name: the code and worksheet
    // factories answer further questions beyond create() and is_kind_of().
    QVERIFY(dynamic_cast<const CodeTabFactory*>(registry.factory(TabKind::CODE)));
    QVERIFY(dynamic_cast<const WorksheetTabFactory*>(registry.factory(TabKind::WORKSHEET)));
    tavrix_test::TabHostWindow win;
    auto explore = registry.create(TabKind::EXPLORE, {.tab_name = QStringLiteral("Explore"), .tab_id = 0});
    QVERIFY(qobject_cast<Exp2Tab*>(explore.get()));
    QVERIFY(registry.is_kind(explore.get(), TabKind::EXPLORE));
    QVERIFY(!registry.is_kind(explore.get(), TabKind::WORKSHEET));
  }

  // The manager builds what is registered and says so for what is not.
  void manager_builds_registered_kinds_only() {
    tavrix_test::TabHostWindow win;
    TabKindRegistry registry;
    TabManager manager(registry);
    // The requests come in two ways, by direct call and through the hub, and must end in the same
    // kind of box, in the order in which they were made.
    manager.on_explore2();
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(QStringLiteral("/tmp/none.csv")));
    manager.on_cloud();
    QCOMPARE(_boxes.texts(), (QStringList{QStringLiteral("internal error: no explore tab kind was installed"),
                                          QStringLiteral("internal error: no worksheet tab kind was installed"),
                                          QStringLiteral("internal error: no cloud_workers tab kind was installed")}));
    QVERIFY(manager.tab_list.isEmpty());

    // A kind registered later reaches a manager built earlier.
    int made = 0;
    registry.register_kind(TabKind::CLOUD_WORKERS, std::make_unique<FakeKind>(QStringLiteral("cloud"), &made));
    registry.register_kind(TabKind::WORKSHEET, std::make_unique<FakeKind>(QStringLiteral("sheet")));
    manager.on_cloud();
    manager.on_cloud();
    // The second on_cloud() shows the tab that is already there, so the factory ran once for two
    // requests.
    QCOMPARE(made, 1);
    Tab* cloud = manager.single_cloud_nodes_tab;
    QVERIFY(cloud);
    QCOMPARE(cloud->tab_id, AppDef::TAB_ID_CLOUD);
    QCOMPARE(cloud->tab_name(), QStringLiteral("Cloud Workers"));
    QCOMPARE(manager.get_current_tab(), cloud);
    // A worksheet kind without the worksheet answers still opens and is recognised.
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(QStringLiteral("/tmp/orders.csv")));
    auto* sheet = dynamic_cast<FakeTab*>(manager.get_current_datasheet_tab());
    QVERIFY(sheet);
    QCOMPARE(sheet->tab_name(), QStringLiteral("orders"));
    // FakeKind is a plain TabFactory and has no worksheet manager to give, so its tab adds nothing
    // to this list.
    QVERIFY(manager.get_active_wsm_list().isEmpty());
    // These are the three boxes from before the registrations; the later requests added none.
    QCOMPARE(_boxes.texts().size(), 3);
  }

  // Asking for the Cloud Workers tab with a launch shows the tab and then launches, each time it is asked.
  void cloud_tab_request_can_start_a_launch() {
    tavrix_test::TabHostWindow win;
    TabKindRegistry registry;
    registry.register_kind(TabKind::CLOUD_WORKERS, std::make_unique<LaunchingKind>());
    TabManager manager(registry);
    session_state_glbl().signal_hub->on_open_tab(cloud_workers_tab_opening(false));
    auto* cloud = dynamic_cast<LaunchingTab*>(manager.single_cloud_nodes_tab);
    QVERIFY(cloud);
    // An opening made with false shows the tab without launching.
    QCOMPARE(cloud->launches, 0);
    session_state_glbl().signal_hub->on_open_tab(cloud_workers_tab_opening(true));
    session_state_glbl().signal_hub->on_open_tab(cloud_workers_tab_opening(true));
    // Both launches are counted as soon as on_open_tab returns, so no event loop has to run before
    // this check.
    QCOMPARE(cloud->launches, 2);
    QCOMPARE(manager.tab_list.size(), 1);
    QCOMPARE(manager.get_current_tab(), cloud);
  }
};

// Supplies main() with an application object, which widgets need. The moc output is included below
// it because the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(TestTabKindRegistry)
#include "tst_tab_kind_registry.moc"
