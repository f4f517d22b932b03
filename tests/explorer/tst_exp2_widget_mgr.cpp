// The explorer coordinator: the default page, page switching with its guard, groups in region order, which
// lists are read where, the list job's filters, worker lookups, Cancel, and page removal (a page being deleted
// is never shown again; its Qt teardown runs on the user-interface thread, the job only ends its worker link).
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_node_jobs.h"
#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_tab.h"
#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "explorer/exp2_widget_mgr_jobs.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/status_display.h"
#include "models/explore_conn_tree_node.h"
#include "models/tree_model.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

QString log_text() {
  QFile file(log_manager_glbl().log_path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class BlankPanel : public Exp2ConnBaseWidget {
  friend class Exp2ConnBaseWidget;

 protected:
  BlankPanel(QWidget* parent, const Explore2Task& task) : Exp2ConnBaseWidget(parent, task) {}
  void create_widgets() override {}
};

// A page whose display and refresh the test scripts; it records where its teardown ran.
class Page : public Exp2ConnMgr {
 public:
  Page(DefinedConnectionPtr conn, const Explore2Task& task, QWidget* holder) : Exp2ConnMgr(conn, task, holder) {
    exp2_tree_type = Exp2Tree::LOCAL_FILE;
  }
  void on_display() override {
    ++displayed;
    if (display_hook) display_hook();
  }
  void refresh() override {
    if (refresh_hook) refresh_hook();
  }

  int displayed = 0;
  std::function<void()> display_hook;
  std::function<void()> refresh_hook;
  std::function<void()> unregister_hook;
  int unregistered = 0;
  bool unregistered_on_ui_thread = false;

 protected:
  void create_conn_widget() override {
    conn_widget = Exp2ConnBaseWidget::create<BlankPanel>(conn_holder_widget.data(), explore2_task);
  }
  void _un_register_events() override {
    ++unregistered;
    unregistered_on_ui_thread = QThread::currentThread() == qApp->thread();
    if (unregister_hook) unregister_hook();
  }
};

// Lists the coordinator starts reading, instead of reading them.
class RecordingMgr : public Exp2WidgetMgr {
 public:
  using Exp2WidgetMgr::Exp2WidgetMgr;
  bool record = true;
  QStringList reads;
  std::function<void()> read_hook;

 public:
  void _start_get_defined_conn_list_thread(const RegionPtr& region, Exp2Tree exp2_tree_type) override {
    if (!record) return Exp2WidgetMgr::_start_get_defined_conn_list_thread(region, exp2_tree_type);
    reads << QStringLiteral("%1 %2").arg(region->hash_key()).arg(int(exp2_tree_type));
    if (read_hook) read_hook();
  }
};

// A provider with fixed lists; throws when told to.
class FakeProvider : public DefinedConnectionProvider {
 public:
  explicit FakeProvider(std::shared_ptr<CloudRegion> region) : DefinedConnectionProvider(std::move(region)) {}
  QHash<int, QList<std::shared_ptr<DefinedConnection>>> lists;
  bool fail = false;
  QList<std::shared_ptr<DefinedConnection>> get_conn_list(DefinedConnectionType type) override {
    if (fail) throw OperationError(OPResult::fail(QStringLiteral("store unreadable")));
    return lists.value(int(type));
  }
};

class RecordingBar : public QStatusBar, public StatusDisplay {
 public:
  QStringList messages;
  void show_status_message(const QString& m, int) override { messages << m; }
  void show_status_message2(const QString& m, int) override { messages << m; }
};

std::shared_ptr<DefinedConnection> conn_named(const QString& uuid, std::shared_ptr<CloudRegion> region = nullptr,
                                              bool can_write = true, std::optional<QString> node_id = std::nullopt) {
  auto c = std::make_shared<DefinedConnection>();
  c->uuid = uuid;
  c->name = uuid;
  c->region = region ? region : CloudRegions::get_local_region();
  c->can_write = can_write;
  c->node_instance_id = node_id;
  return c;
}

std::shared_ptr<LocalFileConnection> local_conn(const QString& uuid) {
  auto c = std::make_shared<LocalFileConnection>(std::make_shared<LocalFileConnConf>());
  c->uuid = uuid;
  c->name = uuid;
  return c;
}

QString selected_uuid(Exp2Widget& pane) {
  const QModelIndexList rows = pane.conn_tree_widget->conn_tree_view->selectionModel()->selectedIndexes();
  if (rows.size() != 1) return {};
  auto* node = dynamic_cast<ExploreConnTreeNode*>(TreeModel::get_node(rows.first()));
  return node ? node->element_ptr()->uuid : QString();
}

// Holds a lock on another thread for a while.
class Holder {
 public:
  Holder(TimedMutex& m, int ms) {
    _thread = std::thread([&m, ms, this] {
      m.lock();
      _held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      m.unlock();
    });
    while (!_held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Holder() { _thread.join(); }

 private:
  std::thread _thread;
  std::atomic<bool> _held{false};
};

// Records the worker refreshes asked of it.
class FakeCloud : public CloudAppManager {
 public:
  QStringList refreshed;
  void refresh_nodes_async(const RegionPtr& region, std::optional<int>, std::optional<int>, bool) override {
    refreshed << region->hash_key();
  }
};

enum class Switch { FIRST, TO_OPEN_PAGE, TO_CURRENT, FROM_ON_DISPLAY, DURING_RELOAD };

}  // namespace

Q_DECLARE_METATYPE(Switch)

class TestExp2WidgetMgr : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase() {
    icons_glbl().reset_icons();
    session_state_glbl().statusbar = &_bar;
  }
  void init() {
    _bar.messages.clear();
    core_conf_glbl().cloud__local_container_enabled.set(true);
    core_conf_glbl().cloud_config_list.set({});
  }
  void cleanup() { Exp2DefinedConnProviderSource::set_getter({}); }
  void initialize_opens_the_local_files_page_data();
  void initialize_opens_the_local_files_page();
  void page_switching_data();
  void page_switching();
  void lock_held_past_three_seconds();
  void unknown_connection_opens_nothing();
  void time_out_while_clearing_the_displaying_flag_data();
  void time_out_while_clearing_the_displaying_flag();
  void group_order();
  void list_job_filters_data();
  void list_job_filters();
  void regions_and_kinds_read_data();
  void regions_and_kinds_read();
  void a_list_fills_its_group_and_opens_a_new_connection();
  void worker_lookups_data();
  void worker_lookups();
  void one_worker_lookup_per_connection();
  void cancel_removes_rereads_then_emits();
  void ok_relays_the_pages_result();
  void a_page_being_deleted_is_never_shown_again();
  void page_teardown_on_ui_thread_job_only_ends_worker_link();
  void delete_removes_every_page_and_silences_events();
  void reload_data();
  void reload();
  void explore_tab_hands_ok_to_the_tab_manager();

 private:
  RecordingBar _bar;

  struct Fixture {
    explicit Fixture(Explore2Task task = {}) : pane(nullptr, task), mgr(&pane, task) {
      QObject::connect(mgr.events.get(), &Exp2WidgetMgrEvents::_on_current_connection_mgr_changed, &pane,
                       [this] { ++changed; });
    }
    Exp2Widget pane;
    RecordingMgr mgr;
    int changed = 0;
  };

  // Three local connections in the tree, each with a page (not yet current).
  static QList<std::shared_ptr<Page>> add_pages(Fixture& f, const QStringList& uuids) {
    QList<std::shared_ptr<DefinedConnection>> conns{f.mgr._get_defined_conn(f.mgr._default_connection()->uuid)};
    QList<std::shared_ptr<Page>> pages;
    for (const QString& uuid : uuids) {
      auto conn = local_conn(uuid);
      conns << conn;
      std::shared_ptr<Page> page(Exp2ConnMgr::create<Page>(conn, f.mgr.explore2_task, f.pane.ui->conn_container));
      f.mgr._update_conn_mgr_list(page);
      Exp2WidgetMgr* mgr = &f.mgr;
      page->events->connect_connection_ok(mgr, [mgr](Exp2ConnMgr* p) { mgr->_on_connection_ok(p); });
      page->events->connect_connection_cancel(mgr, [mgr](Exp2ConnMgr* p) { mgr->_on_connection_cancel(p); });
      f.pane.add_widget(page->conn_widget);
      pages << page;
    }
    f.mgr._update_conn_group(CloudRegions::get_local_region(), conns, Exp2Tree::LOCAL_FILE);
    f.mgr._refresh_conn_tree();
    return pages;
  }
  static bool displaying(Fixture& f) { return f.mgr._current_conn_mgr_is_displaying; }
  static QStringList group_keys(Fixture& f) {
    QStringList keys;
    for (const auto& g : f.mgr.get_conn_group_list()) keys << g->hash_key();
    return keys;
  }
};

void TestExp2WidgetMgr::initialize_opens_the_local_files_page_data() {
  QTest::addColumn<bool>("local_allowed");
  QTest::newRow("local region allowed") << true;
  QTest::newRow("only an AWS region allowed") << false;
}

void TestExp2WidgetMgr::initialize_opens_the_local_files_page() {
  QFETCH(bool, local_allowed);
  Explore2Task task;
  if (!local_allowed)
    task.regions = QList<std::shared_ptr<CloudRegion>>{std::make_shared<AWSRegion>("us-east-1", "US East")};
  Fixture f(task);
  QVERIFY(!f.mgr.get_current_conn_mgr());
  QCOMPARE(f.changed, 0);

  f.mgr.initialize();
  const auto page = f.mgr.get_current_conn_mgr();
  QCOMPARE(bool(page), local_allowed);
  QCOMPARE(f.changed, local_allowed ? 1 : 0);
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), local_allowed ? 1 : 0);
  if (local_allowed) {
    QCOMPARE(page->exp2_tree_type, Exp2Tree::LOCAL_FILE);
    QCOMPARE(f.pane.ui->conn_container->currentWidget(), page->conn_widget.data());
    QCOMPARE(selected_uuid(f.pane), page->uuid);
  } else {
    QCOMPARE(f.pane.ui->conn_container->currentWidget(), f.pane.ui->conn_container_default_widget);
  }
  // Again: nothing new is opened or announced; the lists are not read outside a dialog.
  f.mgr.initialize();
  QCOMPARE(f.changed, local_allowed ? 1 : 0);
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), local_allowed ? 1 : 0);
  QVERIFY(f.mgr.reads.isEmpty());
  // Inside a dialog every list is read first (here the local container's, when it is allowed).
  f.mgr.initialize(true);
  QCOMPARE(!f.mgr.reads.isEmpty(), local_allowed);
}

void TestExp2WidgetMgr::page_switching_data() {
  QTest::addColumn<Switch>("how");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("events");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("displayed");  // on_display calls per page, a b c
  QTest::addColumn<bool>("refused");
  QTest::newRow("first page") << Switch::FIRST << "a"
                              << "a" << 1 << "a"
                              << "1 0 0" << false;
  QTest::newRow("to an open page") << Switch::TO_OPEN_PAGE << "b"
                                   << "b" << 2 << "b"
                                   << "1 1 0" << false;
  QTest::newRow("to the current page again") << Switch::TO_CURRENT << "a"
                                             << "a" << 2 << "a"
                                             << "2 0 0" << false;
  // b's on_display asks for c: c becomes current, nothing more is shown, b's switch ends normally.
  QTest::newRow("from inside on_display") << Switch::FROM_ON_DISPLAY << "c"
                                          << "b" << 2 << "c"
                                          << "1 1 0" << true;
  // a's refresh during a reload asks for b: b becomes current but is neither shown nor announced.
  QTest::newRow("during a reload") << Switch::DURING_RELOAD << "b"
                                   << "a" << 1 << "a"
                                   << "1 0 0" << true;
}

void TestExp2WidgetMgr::page_switching() {
  QFETCH(Switch, how);
  QFETCH(QString, current);
  QFETCH(QString, shown);
  QFETCH(int, events);
  QFETCH(QString, selected);
  QFETCH(QString, displayed);
  QFETCH(bool, refused);
  Fixture f;
  const auto pages = add_pages(f, {"a", "b", "c"});
  const QHash<QString, std::shared_ptr<Page>> by{{"a", pages[0]}, {"b", pages[1]}, {"c", pages[2]}};
  const int log_before = log_text().count(Exp2WidgetMgr::ALREADY_DISPLAYING);

  f.mgr._change_connection("a");
  switch (how) {
    case Switch::FIRST:
      break;
    case Switch::TO_OPEN_PAGE:
      f.mgr._change_connection("b");
      break;
    case Switch::TO_CURRENT:
      f.mgr._change_connection("a");
      break;
    case Switch::FROM_ON_DISPLAY:
      pages[1]->display_hook = [&] { f.mgr._change_connection("c"); };
      f.mgr._change_connection("b");
      break;
    case Switch::DURING_RELOAD:
      f.mgr.record = true;
      pages[0]->refresh_hook = [&] { f.mgr._change_connection("b"); };
      f.mgr.on_reload();
      break;
  }
  QCOMPARE(f.mgr.get_current_conn_mgr(), by[current]);
  QCOMPARE(f.pane.ui->conn_container->currentWidget(), by[shown]->conn_widget.data());
  QCOMPARE(f.changed, events);
  QCOMPARE(selected_uuid(f.pane), selected);
  QCOMPARE(QStringLiteral("%1 %2 %3").arg(pages[0]->displayed).arg(pages[1]->displayed).arg(pages[2]->displayed),
           displayed);
  QCOMPARE(log_text().count(Exp2WidgetMgr::ALREADY_DISPLAYING) - log_before, refused ? 1 : 0);
  // No page was created for an open connection, and the guard is down again.
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), 4 - 1);
  QVERIFY(!displaying(f));
  f.mgr._change_connection("a");
  QCOMPARE(f.mgr.get_current_conn_mgr(), by["a"]);
  QCOMPARE(f.changed, events + 1);
}

void TestExp2WidgetMgr::lock_held_past_three_seconds() {
  Fixture f;
  f.mgr.initialize();
  QElapsedTimer timer;
  timer.start();
  {
    Holder holder(f.mgr._current_conn_mgr_lock, 3500);
    QVERIFY_THROWS_EXCEPTION(LockTimeoutError, f.mgr.get_current_conn_mgr());
  }
  QVERIFY(timer.elapsed() >= 2900);
  QVERIFY(f.mgr.get_current_conn_mgr());
}

void TestExp2WidgetMgr::unknown_connection_opens_nothing() {
  Fixture f;
  f.mgr.initialize();
  const auto page = f.mgr.get_current_conn_mgr();
  f.mgr._change_connection("no-such-uuid");
  QVERIFY(log_text().contains("Defined Conn uuid: no-such-uuid not found"));
  QCOMPARE(f.mgr.get_current_conn_mgr(), page);
  QCOMPARE(f.changed, 1);
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), 1);
  // The groups' lock held elsewhere: the update fails and changes nothing.
  const auto aws = std::make_shared<AWSRegion>("us-east-1", "US East");
  {
    Holder holder(f.mgr._conn_groups_map_lock, 3300);
    QVERIFY_THROWS_EXCEPTION(LockTimeoutError, f.mgr._update_conn_group(aws, {}, Exp2Tree::DATA_CONNECTION));
  }
  QVERIFY(!f.mgr._find_conn_group(aws));
}

void TestExp2WidgetMgr::time_out_while_clearing_the_displaying_flag_data() {
  QTest::addColumn<bool>("reload");
  QTest::newRow("page switch") << false;
  QTest::newRow("reload") << true;
}

// The lock is taken away while the page displays (or refreshes): the time-out reaches the caller, and the
// displaying flag is down all the same, so the next switch works.
void TestExp2WidgetMgr::time_out_while_clearing_the_displaying_flag() {
  QFETCH(bool, reload);
  Fixture f;
  const auto pages = add_pages(f, {"a", "b"});
  if (reload) f.mgr._change_connection("a");
  std::unique_ptr<Holder> holder;
  const auto take_lock = [&] { holder = std::make_unique<Holder>(f.mgr._current_conn_mgr_lock, 3300); };
  if (reload) {
    pages[0]->refresh_hook = take_lock;
    QVERIFY_THROWS_EXCEPTION(LockTimeoutError, f.mgr.on_reload());
    QVERIFY(f.mgr.reads.isEmpty());
  } else {
    pages[0]->display_hook = take_lock;
    QVERIFY_THROWS_EXCEPTION(LockTimeoutError, f.mgr._change_connection("a"));
  }
  holder.reset();
  const int events = f.changed;
  QVERIFY(!displaying(f));
  f.mgr._change_connection("b");
  QCOMPARE(f.changed, events + 1);
  QCOMPARE(f.pane.ui->conn_container->currentWidget(), pages[1]->conn_widget.data());
}

void TestExp2WidgetMgr::group_order() {
  Fixture f;
  const auto a = std::make_shared<AWSRegion>("us-east-1", "US East");
  const auto b = std::make_shared<AWSRegion>("eu-west-1", "EU West");
  const auto k = std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("https://k8s.example.org", "ann"));
  const auto c = CloudRegions::get_local_container_region();
  QVERIFY(c);
  const QString l = CloudRegions::get_local_region()->hash_key();
  for (const auto& r : QList<std::shared_ptr<CloudRegion>>{a, k, b, c})
    f.mgr._update_conn_group(r, {conn_named("x-" + r->hash_key(), r)}, Exp2Tree::DATA_CONNECTION);
  QCOMPARE(group_keys(f), (QStringList{l, c->hash_key(), k->hash_key(), a->hash_key(), b->hash_key()}));
  // Updating never moves a group nor changes its branch flag; removed and stored again goes last of its class.
  f.mgr._update_conn_group(a, {}, Exp2Tree::WN_FILE, false);
  QCOMPARE(group_keys(f), (QStringList{l, c->hash_key(), k->hash_key(), a->hash_key(), b->hash_key()}));
  QVERIFY(f.mgr._find_conn_group(a)->show_in_a_branch);
  QCOMPARE(f.mgr._find_conn_group(a)->conn_list().size(), 1);
  f.mgr._remove_conn_group(a->hash_key());
  QVERIFY(!f.mgr._find_conn_group(a));
  f.mgr._update_conn_group(a, {}, Exp2Tree::DATA_CONNECTION);
  QCOMPARE(group_keys(f), (QStringList{l, c->hash_key(), k->hash_key(), b->hash_key(), a->hash_key()}));
  QVERIFY(!f.mgr._find_conn_group(CloudRegions::get_local_region())->show_in_a_branch);
  // The same uuid in two groups: the group that sorts first wins.
  f.mgr._update_conn_group(b, {conn_named("twin", b)}, Exp2Tree::DATA_CONNECTION);
  f.mgr._update_conn_group(k, {conn_named("twin", k)}, Exp2Tree::DATA_CONNECTION);
  QCOMPARE(f.mgr._get_defined_conn("twin")->region, std::static_pointer_cast<CloudRegion>(k));
  QVERIFY(!f.mgr._get_defined_conn("nowhere"));
}

void TestExp2WidgetMgr::list_job_filters_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("can_write");
  QTest::addColumn<QStringList>("ids");  // "-" for none
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("data, read-only too") << int(Exp2Tree::DATA_CONNECTION) << false << QStringList{"-"}
                                       << QStringList{"d-rw", "d-ro"};
  QTest::newRow("data, writable only") << int(Exp2Tree::DATA_CONNECTION) << true << QStringList{"-"}
                                       << QStringList{"d-rw"};
  QTest::newRow("data, ids do not filter")
      << int(Exp2Tree::DATA_CONNECTION) << false << QStringList{"i9"} << QStringList{"d-rw", "d-ro"};
  QTest::newRow("worker files, no ids") << int(Exp2Tree::WN_FILE) << false << QStringList{"-"}
                                        << QStringList{"w-any", "w-i1", "w-i2"};
  QTest::newRow("worker files, empty ids")
      << int(Exp2Tree::WN_FILE) << false << QStringList{} << QStringList{"w-any", "w-i1", "w-i2"};
  QTest::newRow("worker files, allowed ids")
      << int(Exp2Tree::WN_FILE) << false << QStringList{"i2"} << QStringList{"w-any", "w-i2"};
  QTest::newRow("worker files, can_write does not filter")
      << int(Exp2Tree::WN_FILE) << true << QStringList{"-"} << QStringList{"w-any", "w-i1", "w-i2"};
  QTest::newRow("models as read") << int(Exp2Tree::MODEL) << true << QStringList{"i2"} << QStringList{"m-ro"};
  QTest::newRow("local files read nothing") << int(Exp2Tree::LOCAL_FILE) << false << QStringList{"-"} << QStringList{};
}

void TestExp2WidgetMgr::list_job_filters() {
  QFETCH(int, kind);
  QFETCH(bool, can_write);
  QFETCH(QStringList, ids);
  QFETCH(QStringList, expected);
  const auto region = std::make_shared<AWSRegion>("us-east-1", "US East");
  int asked = 0;
  Exp2DefinedConnProviderSource::set_getter([&](const auto& r) {
    ++asked;
    auto p = std::make_shared<FakeProvider>(r);
    p->lists[int(DefinedConnectionType::DATA_CONNECTION)] = {conn_named("d-rw", r, true), conn_named("d-ro", r, false)};
    p->lists[int(DefinedConnectionType::WN_FILE)] = {conn_named("w-any", r, false), conn_named("w-i1", r, true, "i1"),
                                                     conn_named("w-i2", r, false, "i2")};
    p->lists[int(DefinedConnectionType::MODEL)] = {conn_named("m-ro", r, false)};
    return p;
  });
  QObject owner;
  GetDefinedConnListThread job(&owner, region, Exp2Tree(kind), can_write,
                               ids == QStringList{"-"} ? std::nullopt : std::optional<QStringList>(ids));
  job.start();
  QVERIFY(job.wait(5000));
  QVERIFY(job.success());
  QCOMPARE(asked, 1);
  QStringList got;
  for (const auto& c : job.conn_list) got << c->uuid;
  QCOMPARE(got, expected);

  // A provider that fails: the job fails with the region named and an empty list.
  Exp2DefinedConnProviderSource::set_getter([](const auto& r) {
    auto p = std::make_shared<FakeProvider>(r);
    p->fail = true;
    return p;
  });
  GetDefinedConnListThread failing(&owner, region, Exp2Tree::DATA_CONNECTION);
  failing.start();
  QVERIFY(failing.wait(5000));
  QVERIFY(!failing.success());
  QCOMPARE(failing.op_result.msg, GetDefinedConnListThread::ERROR_PREFIX + region->to_string());
  QVERIFY(failing.conn_list.isEmpty());
}

void TestExp2WidgetMgr::regions_and_kinds_read_data() {
  QTest::addColumn<bool>("local_containers");
  QTest::addColumn<bool>("aws_account");
  QTest::addColumn<bool>("aws_allowed");
  QTest::addColumn<QStringList>("expected");  // region kind letters per kind, kinds in the read order
  QTest::newRow("nothing to read") << false << false << true << QStringList{"3:", "5:", "4:", "7:", "8:"};
  QTest::newRow("local containers") << true << false << true << QStringList{"3:c", "5:", "4:c", "7:", "8:"};
  QTest::newRow("an AWS account") << false << true << true << QStringList{"3:a", "5:", "4:a", "7:a", "8:a"};
  QTest::newRow("both") << true << true << true << QStringList{"3:ca", "5:", "4:ca", "7:a", "8:a"};
  QTest::newRow("AWS not allowed") << true << true << false << QStringList{"3:c", "5:", "4:c", "7:", "8:"};
}

void TestExp2WidgetMgr::regions_and_kinds_read() {
  QFETCH(bool, local_containers);
  QFETCH(bool, aws_account);
  QFETCH(bool, aws_allowed);
  QFETCH(QStringList, expected);
  core_conf_glbl().cloud__local_container_enabled.set(local_containers);
  if (aws_account)
    core_conf_glbl().cloud_config_list.set({CloudConf({.cloud = QStringLiteral("AWS"),
                                                       .cloud_region_name = QStringLiteral("eu-west-1"),
                                                       .account_id = QStringLiteral("123456789012"),
                                                       .user_name = QStringLiteral("ann"),
                                                       .access_key = QStringLiteral("AKIAABCDEFGHIJKLMNOP"),
                                                       .secret_key = QStringLiteral("x")})
                                                .to_conf_dict()});
  Explore2Task task;
  if (!aws_allowed) {
    const auto lc = CloudRegions::get_local_container_region();
    task.regions = QList<std::shared_ptr<CloudRegion>>{CloudRegions::get_local_region()};
    if (lc) task.regions->append(lc);
  }
  Fixture f(task);
  f.mgr._refresh_connections_all();
  QStringList got;
  for (int kind : {3, 5, 4, 7, 8}) {
    QString letters;
    for (const QString& read : f.mgr.reads) {
      if (!read.endsWith(QStringLiteral(" %1").arg(kind))) continue;
      letters += read.startsWith(CloudRegions::get_local_container_region()
                                     ? CloudRegions::get_local_container_region()->hash_key()
                                     : QStringLiteral("\x01"))
                     ? "c"
                     : "a";
    }
    got << QStringLiteral("%1:%2").arg(kind).arg(letters);
  }
  QCOMPARE(got, expected);
  // Cancel rereads one kind only.
  f.mgr.reads.clear();
  f.mgr._refresh_connections(Exp2Tree::MODEL);
  QVERIFY(f.mgr.reads.isEmpty());
}

void TestExp2WidgetMgr::a_list_fills_its_group_and_opens_a_new_connection() {
  Fixture f;
  f.mgr.record = false;
  const auto a = std::make_shared<AWSRegion>("us-east-1", "US East");
  const auto b = std::make_shared<AWSRegion>("eu-west-1", "EU West");
  const auto broken = std::make_shared<AWSRegion>("ap-south-1", "Asia Pacific");
  auto fresh = local_conn("new-1");
  fresh->region = b;
  Exp2DefinedConnProviderSource::set_getter([&](const std::shared_ptr<CloudRegion>& r) {
    auto p = std::make_shared<FakeProvider>(r);
    p->fail = r == broken;
    p->lists[int(DefinedConnectionType::DATA_CONNECTION)] = {r == b ? std::shared_ptr<DefinedConnection>(fresh)
                                                                    : conn_named("old-" + r->name, r)};
    return p;
  });
  f.mgr._newly_created_conn_uuid = QStringLiteral("new-1");
  QVERIFY(f.pane.ui->conn_tree_container->isHidden());

  f.mgr._start_get_defined_conn_list_thread(broken, Exp2Tree::DATA_CONNECTION);
  QVERIFY(wait_until([&] { return !_bar.messages.isEmpty(); }));
  QVERIFY(_bar.messages.last().contains(GetDefinedConnListThread::ERROR_PREFIX));
  QVERIFY(!f.mgr._find_conn_group(broken));
  QVERIFY(f.pane.ui->conn_tree_container->isHidden());

  f.mgr._start_get_defined_conn_list_thread(a, Exp2Tree::DATA_CONNECTION);
  QVERIFY(wait_until([&] { return bool(f.mgr._find_conn_group(a)); }));
  QVERIFY(!f.pane.ui->conn_tree_container->isHidden());
  QCOMPARE(f.mgr._newly_created_conn_uuid, std::optional<QString>("new-1"));
  QVERIFY(!f.mgr.get_current_conn_mgr());

  f.mgr._start_get_defined_conn_list_thread(b, Exp2Tree::DATA_CONNECTION);
  QVERIFY(wait_until([&] { return bool(f.mgr.get_current_conn_mgr()); }));
  QCOMPARE(f.mgr.get_current_conn_mgr()->uuid, QString("new-1"));
  QVERIFY(!f.mgr._newly_created_conn_uuid);
  QCOMPARE(f.changed, 1);
  // A later list does not open it again.
  f.mgr._start_get_defined_conn_list_thread(b, Exp2Tree::DATA_CONNECTION);
  QVERIFY(tavrix_test::settle_jobs());
  QCOMPARE(f.changed, 1);
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), 1);
}

void TestExp2WidgetMgr::worker_lookups_data() {
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("page");
  QTest::newRow("no ready worker")
      << "none"
      << "A Cloud Worker is required to open this connection. \nPlease start a new Cloud Worker in US East region."
      << "" << false;
  QTest::newRow("the lookup failed") << "failed"
                                     << ""
                                     << "Could not refresh the Cloud Workers of US East" << false;
  QTest::newRow("a named worker") << "node"
                                  << ""
                                  << "" << true;
}

void TestExp2WidgetMgr::worker_lookups() {
  QFETCH(QString, outcome);
  QFETCH(QString, box);
  QFETCH(QString, status);
  QFETCH(bool, page);
  tavrix_test::BoxRecorder boxes;
  // The worker files page follows the Cloud Worker manager's workers.
  FakeCloud cloud;
  CloudAppManagerFactory::set_singleton(&cloud);
  const auto reset = qScopeGuard([] { CloudAppManagerFactory::set_singleton(nullptr); });
  Fixture f;
  const auto region = std::make_shared<AWSRegion>("us-east-1", "US East");
  auto conn = std::make_shared<NodeFileConnection>();
  conn->uuid = QStringLiteral("wn-1");
  conn->region = region;
  conn->is_worker_node = true;
  conn->node_instance_id = QStringLiteral("i-1");
  f.mgr._update_conn_group(region, {conn}, Exp2Tree::WN_FILE);

  GetNextReadyNodeThread job(&f.pane, conn);
  job.op_result = outcome == "failed" ? OPResult::fail(status) : OPResult::ok();
  if (outcome == "node") job.node = std::make_shared<CloudNode>();
  f.mgr._start_get_next_ready_node_thread_finished(&job);

  QCOMPARE(boxes.texts().size(), box.isEmpty() ? 0 : 1);
  if (!box.isEmpty()) QVERIFY2(boxes.texts()[0].endsWith(box), qPrintable(boxes.texts()[0]));
  // A page that opens may report on its worker's listing; the lookup itself reports only its failure.
  const QStringList lookup_messages = _bar.messages.filter(QStringLiteral("Could not refresh"));
  QCOMPARE(lookup_messages.size(), status.isEmpty() ? 0 : 1);
  if (!status.isEmpty()) QVERIFY(lookup_messages[0].contains(status));
  if (!page) QCOMPARE(_bar.messages.size(), lookup_messages.size());
  const auto current = f.mgr.get_current_conn_mgr();
  QCOMPARE(bool(current), page);
  if (page) {
    QCOMPARE(current->uuid, QString("wn-1"));
    QCOMPARE(current->node, job.node);
    QVERIFY(dynamic_cast<Exp2WnFileConnMgr*>(current.get()));
    QCOMPARE(f.pane.ui->conn_container->currentWidget(), current->conn_widget.data());
    // A second lookup result for an open connection shows the same page.
    GetNextReadyNodeThread again(&f.pane, conn);
    again.op_result = OPResult::ok();
    again.node = std::make_shared<CloudNode>();
    f.mgr._start_get_next_ready_node_thread_finished(&again);
    QCOMPARE(f.mgr.get_conn_mgr_list().size(), 1);
    QCOMPARE(f.mgr.get_current_conn_mgr(), current);
  }
}

// Clicks while a lookup runs start no second one; the real job's failure reaches the status bar.
void TestExp2WidgetMgr::one_worker_lookup_per_connection() {
  Fixture f;
  const auto region = std::make_shared<AWSRegion>("us-east-1", "US East");
  auto conn = std::make_shared<NodeFileConnection>();
  conn->uuid = QStringLiteral("wn-2");
  conn->region = region;
  conn->is_worker_node = true;
  f.mgr._update_conn_group(region, {conn}, Exp2Tree::WN_FILE);
  f.mgr._change_connection("wn-2");
  f.mgr._change_connection("wn-2");
  QVERIFY(wait_until([&] { return !f.mgr._node_lookup_uuids.contains("wn-2"); }, 20000));
  // One lookup ran. No AWS account: the refresh fails, and that is what the user sees.
  QCOMPARE(_bar.messages.size(), 1);
  QVERIFY(!f.mgr.get_current_conn_mgr());
  f.mgr._change_connection("wn-2");
  QVERIFY(f.mgr._node_lookup_uuids.contains("wn-2"));
  QVERIFY(wait_until([&] { return !f.mgr._node_lookup_uuids.contains("wn-2"); }, 20000));
}

void TestExp2WidgetMgr::cancel_removes_rereads_then_emits() {
  Fixture f;
  const auto pages = add_pages(f, {"a", "b"});
  pages[0]->exp2_tree_type = Exp2Tree::DATA_CONNECTION;
  f.mgr._change_connection("a");
  QStringList order;
  pages[0]->unregister_hook = [&] { order << "removed"; };
  f.mgr.read_hook = [&] {
    if (order.isEmpty() || order.last() != "read") order << "read";
  };
  f.mgr.events->connect_cancel(nullptr, [&] { order << "cancel"; });
  pages[0]->events->on_connection_cancel(pages[0].get());
  QCOMPARE(order, (QStringList{"removed", "read", "cancel"}));
  QVERIFY(f.mgr.reads.first().endsWith(QStringLiteral(" %1").arg(int(Exp2Tree::DATA_CONNECTION))));
  QVERIFY(!f.mgr.get_current_conn_mgr());
  QCOMPARE(f.mgr.get_conn_mgr_list().size(), 1);
  QCOMPARE(f.pane.ui->conn_container->indexOf(pages[0]->conn_widget), -1);
  QVERIFY(pages[0]->conn_widget->isHidden());
}

void TestExp2WidgetMgr::ok_relays_the_pages_result() {
  Fixture f;
  const auto pages = add_pages(f, {"a"});
  f.mgr._change_connection("a");
  pages[0]->explore2_result = std::make_shared<Explore2Result>(nullptr, nullptr);
  QList<Exp2WidgetMgrEvents::ResultPtr> got;
  f.mgr.events->connect_ok(nullptr, [&](const auto& r) { got << r; });
  pages[0]->events->on_connection_ok(pages[0].get());
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].get(), pages[0]->explore2_result.get());
  QCOMPARE(f.mgr.get_current_conn_mgr(), std::static_pointer_cast<Exp2ConnMgr>(pages[0]));
}

// A click while a page's deletion runs builds a fresh page; the deletion's end drops only the old one.
void TestExp2WidgetMgr::a_page_being_deleted_is_never_shown_again() {
  Fixture f;
  f.mgr.initialize();
  const auto old_page = f.mgr.get_current_conn_mgr();
  const QString uuid = old_page->uuid;
  old_page->webs_client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  f.mgr._deleting_conn_mgrs << old_page;  // its job has started and not ended
  old_page->hide();

  f.mgr._change_connection(uuid);
  const auto fresh = f.mgr.get_current_conn_mgr();
  QVERIFY(fresh && fresh != old_page);
  QCOMPARE(f.pane.ui->conn_container->currentWidget(), fresh->conn_widget.data());
  QCOMPARE(f.changed, 2);
  // The old page cannot be removed twice.
  f.mgr._remove_conn_mgr(old_page);
  QCOMPARE(f.mgr.get_current_conn_mgr(), fresh);

  f.mgr._finish_conn_mgr_deletion(old_page);
  QCOMPARE(f.mgr.get_conn_mgr_list(), QList<Exp2WidgetMgr::ConnMgrPtr>{fresh});
  QCOMPARE(f.pane.ui->conn_container->indexOf(old_page->conn_widget), -1);
  QVERIFY(f.pane.ui->conn_container->indexOf(fresh->conn_widget) > 0);
  QCOMPARE(f.mgr._get_conn_mgr(uuid), fresh);
  old_page->webs_client_mgr.reset();
}

void TestExp2WidgetMgr::page_teardown_on_ui_thread_job_only_ends_worker_link() {
  Fixture f;
  const auto pages = add_pages(f, {"a", "b"});
  f.mgr._change_connection("a");
  pages[0]->webs_client_mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  f.mgr._remove_conn_mgr(pages[0]);
  // Disconnected here, before the job; still listed (and never shown) until the job has ended.
  QCOMPARE(pages[0]->unregistered, 1);
  QVERIFY(pages[0]->unregistered_on_ui_thread);
  QVERIFY(!f.mgr.get_current_conn_mgr());
  QVERIFY(f.mgr.get_conn_mgr_list().contains(pages[0]));
  QVERIFY(!f.mgr._get_conn_mgr("a"));
  QVERIFY(wait_until([&] { return !f.mgr.get_conn_mgr_list().contains(pages[0]); }));
  QCOMPARE(pages[0]->unregistered, 1);
  QCOMPARE(f.pane.ui->conn_container->indexOf(pages[0]->conn_widget), -1);

  // The job alone touches no handler.
  QObject owner;
  DeleteConnMgrThread job(&owner, pages[1]);
  job.start();
  QVERIFY(job.wait(5000));
  QVERIFY(job.success());
  QCOMPARE(pages[1]->unregistered, 0);
}

void TestExp2WidgetMgr::delete_removes_every_page_and_silences_events() {
  Fixture f;
  const auto pages = add_pages(f, {"a", "b"});
  f.mgr._change_connection("b");
  int cancels = 0;
  f.mgr.events->connect_cancel(nullptr, [&] { ++cancels; });
  f.mgr.delete_();
  QVERIFY(!f.mgr.get_current_conn_mgr());
  QCOMPARE(pages[0]->unregistered, 1);
  QCOMPARE(pages[1]->unregistered, 1);
  QVERIFY(f.mgr.get_conn_mgr_list().isEmpty());
  f.mgr.events->on_cancel();
  QCOMPARE(cancels, 0);
  f.mgr.delete_();
  QCOMPARE(pages[0]->unregistered, 1);
}

void TestExp2WidgetMgr::reload_data() {
  QTest::addColumn<QString>("state");
  QTest::newRow("no current page") << "none";
  QTest::newRow("a current page") << "page";
  QTest::newRow("while a page is displaying") << "displaying";
}

void TestExp2WidgetMgr::reload() {
  QFETCH(QString, state);
  Fixture f;
  FakeCloud cloud;
  f.mgr.cloud_node_mgr = &cloud;
  const auto aws = std::make_shared<AWSRegion>("us-east-1", "US East");
  f.mgr._update_conn_group(aws, {}, Exp2Tree::DATA_CONNECTION);
  const auto pages = add_pages(f, {"a"});
  int refreshed = 0;
  pages[0]->refresh_hook = [&] { ++refreshed; };
  if (state != "none") f.mgr._change_connection("a");
  const int log_before = log_text().count(Exp2WidgetMgr::RELOAD_WHILE_DISPLAYING);
  if (state == "displaying") pages[0]->display_hook = [&] { f.mgr.on_reload(); };
  if (state == "displaying")
    f.mgr._change_connection("a");
  else
    f.mgr.on_reload();
  QCOMPARE(log_text().count(Exp2WidgetMgr::RELOAD_WHILE_DISPLAYING) - log_before, state == "displaying" ? 1 : 0);
  QCOMPARE(refreshed, state == "page" ? 1 : 0);
  if (state == "displaying") {
    QVERIFY(f.mgr.reads.isEmpty());
    QVERIFY(cloud.refreshed.isEmpty());
    return;
  }
  QVERIFY(!f.mgr.reads.isEmpty());
  QCOMPARE(cloud.refreshed, (QStringList{CloudRegions::get_local_region()->hash_key(), aws->hash_key()}));
}

// The Explore tab shows the pane, opens the local files page when opened and passes a page's OK on through its events.
void TestExp2WidgetMgr::explore_tab_hands_ok_to_the_tab_manager() {
  std::unique_ptr<Exp2Tab> tab = Exp2Tab::create_tab<Exp2Tab>(1, QStringLiteral("Explore"));
  QVERIFY(tab->explorer_widget_mgr);
  QVERIFY(!tab->explorer_widget_mgr->get_current_conn_mgr());
  QVERIFY(tab->open());
  const auto page = tab->explorer_widget_mgr->get_current_conn_mgr();
  QVERIFY(page);
  QCOMPARE(page->exp2_tree_type, Exp2Tree::LOCAL_FILE);
  QVERIFY(tab->open());
  QCOMPARE(tab->explorer_widget_mgr->get_current_conn_mgr(), page);

  QList<Exp2TabEvents::ResultPtr> relayed;
  const auto connection = tab->events->connect_explore2_ok([&](const Exp2TabEvents::ResultPtr& r) { relayed << r; });
  auto result = std::make_shared<Explore2Result>(std::make_shared<LocalFileConnConf>(), nullptr);
  page->explore2_result = result;
  page->events->on_connection_ok(page.get());
  QObject::disconnect(connection);
  QCOMPARE(relayed.size(), 1);
  QCOMPARE(relayed[0].get(), result.get());
  tab->delete_();
  QVERIFY(tab->explorer_widget_mgr->is_deleted());
}

QTEST_MAIN(TestExp2WidgetMgr)
#include "tst_exp2_widget_mgr.moc"
