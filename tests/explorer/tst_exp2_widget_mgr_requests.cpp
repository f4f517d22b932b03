// The explorer coordinator's answers to the user and to the Cloud Worker manager: tree clicks and region home
// pages, folder and delete requests, service pages; vanished regions and stopped workers closing exactly their
// pages; creating, editing and deleting stored connections through the dialogs, the question and the
// jobs, with every failure where the user sees it.
#include <QAbstractButton>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_conn_dialog_base.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_object_storage_conn_mgr.h"
#include "explorer/exp2_region_home_page_widget.h"
#include "explorer/exp2_relational_conn_dialog.h"
#include "explorer/exp2_s3_conn_dialog.h"
#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "explorer/exp2_widget_mgr_jobs.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/explore_conn_tree_model.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/tvx_status_bar.h"

using namespace tavrixcore;
using tavrix_test::wait_until;
using RegionPtr = Exp2WidgetMgr::RegionPtr;
using NodePtr = Exp2WidgetMgr::NodePtr;
using ConnPtr = std::shared_ptr<DefinedConnection>;

namespace {

// ---- Stand-ins ----

// A Cloud Worker manager whose regions and workers the test sets, and whose launches it records.
class FakeCloudAppManager : public CloudAppManager {
 public:
  QHash<QString, QList<NodePtr>> nodes;
  QList<RegionPtr> launches;

  QList<NodePtr> get_node_list(const RegionPtr& region) const override {
    if (!region) throw InvalidInputError("A region is needed for the worker list");
    return nodes.value(region->hash_key());
  }
  void launch_with_dialog(const RegionPtr& region, const QString& = {}, const QString& = {}) override {
    launches << region;
  }
};

// One region's stored connections: lists per kind, and scripted answers to the four changes.
class FakeProvider : public DefinedConnectionProvider {
 public:
  using DefinedConnectionProvider::DefinedConnectionProvider;

  // Set before a job runs.
  QHash<int, QList<ConnPtr>> lists;
  QString answer = "ok";  // "ok", "refused", "throws", "empty" (get_conn finds nothing)
  ConnPtr stored;         // what get_conn gives

  // The calls so far (jobs record them on their own threads).
  QStringList calls() const {
    QMutexLocker lock(&mutex);
    return call_list;
  }

  QList<ConnPtr> get_conn_list(DefinedConnectionType type) override { return lists.value(int(type)); }
  std::pair<QString, OPResult> create(const QString& name, ConnConfPtr conf, std::optional<QString> tree_path,
                                      bool can_write) override {
    record(QString("create %1 %2 %3 %4")
               .arg(name, conf ? conf->friendly_desc() : "none", tree_path.value_or("none"), can_write ? "rw" : "ro"));
    throw_if_asked();
    return {answer == "ok" ? "new-id" : QString(), result()};
  }
  OPResult update(const QString& uuid, const QString& name, ConnConfPtr conf, std::optional<QString> tree_path,
                  bool can_write) override {
    record(QString("update %1 %2 %3 %4 %5")
               .arg(uuid, name, conf ? conf->friendly_desc() : "none", tree_path.value_or("none"),
                    can_write ? "rw" : "ro"));
    throw_if_asked();
    return result();
  }
  std::pair<ConnPtr, OPResult> get_conn(const QString& uuid) override {
    record("get " + uuid);
    throw_if_asked();
    if (answer == "empty") return {nullptr, OPResult::ok()};
    return {answer == "ok" ? stored : nullptr, result()};
  }
  OPResult delete_conn(const QString& uuid) override {
    record("delete " + uuid);
    throw_if_asked();
    return result();
  }

 private:
  void record(const QString& call) {
    QMutexLocker lock(&mutex);
    call_list << call;
  }
  void throw_if_asked() const {
    if (answer == "throws") throw Error("store is locked");
  }
  OPResult result() const {
    return answer == "refused" ? OPResult::fail("The store refused it") : OPResult::ok("done");
  }

  mutable QMutex mutex;
  QStringList call_list;
};

// A panel with nothing in it.
class BlankPanel : public Exp2ConnBaseWidget {
  friend class Exp2ConnBaseWidget;

 protected:
  BlankPanel(QWidget* parent, const Explore2Task& task) : Exp2ConnBaseWidget(parent, task) {}
  void create_widgets() override {}
};

// A page; file-like pages count the folder and delete requests they get.
class TestPage : public Exp2ObjectStorageConnMgr {
 public:
  TestPage(DefinedConnectionPtr conn, const Explore2Task& task, QWidget* holder, NodePtr node)
      : Exp2ObjectStorageConnMgr(std::move(conn), task, holder, std::move(node)) {}
  void on_display() override {}
  void refresh() override {}
  std::optional<QString> get_selected_key() override { return std::nullopt; }
  void on_new_folder() override { ++new_folders; }
  void on_nav_tree_item_delete_request() override { ++deletes; }
  int new_folders = 0;
  int deletes = 0;

 protected:
  void create_conn_widget() override {
    conn_widget = Exp2ConnBaseWidget::create<BlankPanel>(conn_holder_widget.data(), explore2_task);
  }
  void _un_register_events() override {}
};

class PlainPage : public Exp2ConnMgr {
 public:
  PlainPage(DefinedConnectionPtr conn, const Explore2Task& task, QWidget* holder)
      : Exp2ConnMgr(std::move(conn), task, holder) {}
  void on_display() override {}
  void refresh() override {}

 protected:
  void create_conn_widget() override {
    conn_widget = Exp2ConnBaseWidget::create<BlankPanel>(conn_holder_widget.data(), explore2_task);
  }
  void _un_register_events() override {}
};

// The coordinator with its inner operations reachable.
class Probe : public Exp2WidgetMgr {
 public:
  using Exp2WidgetMgr::_change_current_conn_mgr;
  using Exp2WidgetMgr::_find_conn_group;
  using Exp2WidgetMgr::_get_region_home_page;
  using Exp2WidgetMgr::_on_cloud_nodes_changed;
  using Exp2WidgetMgr::_on_conn_tree_item_clicked;
  using Exp2WidgetMgr::_on_regions_changed;
  using Exp2WidgetMgr::_on_view_models;
  using Exp2WidgetMgr::_open_conn;
  using Exp2WidgetMgr::_refresh_conn_tree;
  using Exp2WidgetMgr::_register_events;
  using Exp2WidgetMgr::_un_register_events;
  using Exp2WidgetMgr::_update_conn_group;
  using Exp2WidgetMgr::_update_conn_mgr_list;
  using Exp2WidgetMgr::Exp2WidgetMgr;

  // Follows the given manager in place of the process's one.
  void follow(CloudAppManager* manager) {
    _un_register_events();
    cloud_node_mgr = manager;
    _register_events();
  }
};

// ---- Records ----

RegionPtr aws(const QString& name) { return std::make_shared<AWSRegion>(name, name + " long"); }

std::shared_ptr<K8sRegion> k8s(const std::optional<QString>& username = std::nullopt) {
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>("https://svc.example.com", "ann@example.com", std::nullopt, username));
}

NodePtr node(const QString& id, const RegionPtr& region, NodeState state = NodeState::RUNNING) {
  CloudNodeData d;
  d.uuid = "uuid-" + id;
  d.instance_id = id;
  d.name = id;
  d.region = region;
  d.state = state;
  d.ready = state == NodeState::RUNNING;
  return std::make_shared<CloudNode>(d);
}

template <class Conn = DefinedConnection>
std::shared_ptr<Conn> conn(const QString& uuid, const QString& name, const RegionPtr& region) {
  auto c = std::make_shared<Conn>();
  c->uuid = uuid;
  c->name = name;
  c->region = region;
  return c;
}

ConnPtr s3_conn(const QString& uuid, const QString& name, const RegionPtr& region) {
  auto c = conn(uuid, name, region);
  S3ConnConf::Init init;
  init.s3_bucket = "bucket-" + uuid;
  c->conn_conf = std::make_shared<S3ConnConf>(init);
  return c;
}

ExploreConnTreeElement::Ptr element(ExploreConnTreeElementType type, const RegionPtr& region,
                                    const std::optional<QString>& uuid = std::nullopt) {
  return std::make_shared<ExploreConnTreeElement>(
      "item", region, type, uuid,
      type == ExploreConnTreeElementType::WORKER_CONNECTION ? std::optional<QString>("i-1") : std::nullopt);
}

// A dialog as the coordinator built it (the dialog itself is gone once the request has ended).
// Answers an S3 dialog as the user would: the storage region (none: "Please select"), the name, a key pair, the
// bucket, the navigation path and the read-only box.
int fill_s3(Exp2ConnDialogBase& d, const RegionPtr& region, const QString& name, const QString& bucket,
            const QString& tree_path = {}, bool read_only = false) {
  auto& ui = qobject_cast<Exp2S3ConnDialog*>(&d)->ui;
  if (region) {
    if (ui.region_combo->findText(region->long_name) < 0)
      ui.region_combo->addItem(region->long_name, QVariant::fromValue(region));
    ui.region_combo->setCurrentIndex(ui.region_combo->findText(region->long_name));
  } else {
    ui.region_combo->setCurrentIndex(0);
  }
  ui.conn_name_line_edit->setText(name);
  ui.aws_access_key_edit->setText("AKIAEXAMPLE");
  ui.aws_secret_key_edit->setText("secret");
  ui.endpoint_url_line_edit->setText("sim://");
  ui.bucket_combo->setEditText(bucket);
  ui.conn_tree_path_line_edit->setText(tree_path);
  ui.readonly_check->setChecked(read_only);
  return int(QDialog::Accepted);
}

struct SeenDialog {
  QString kind;  // "s3", "relational"
  int conn_type = 0;
  bool edit_mode = false;
  RegionPtr initial_region;
  ConnPtr conn_to_edit;
};

}  // namespace

class TestExp2WidgetMgrRequests : public QObject {
  Q_OBJECT

  std::unique_ptr<QMainWindow> win;
  TVXStatusBar* bar = nullptr;
  std::unique_ptr<FakeCloudAppManager> manager;
  std::unique_ptr<tavrix_test::FakeWorkerSource> worker_source;
  std::unique_ptr<Exp2Widget> pane;
  std::unique_ptr<Probe> mgr;
  QHash<QString, std::shared_ptr<FakeProvider>> providers;
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  QList<QUrl> opened;
  QList<QStringList> tabs;
  QList<SeenDialog> dialogs;
  std::function<int(Exp2ConnDialogBase&)> dialog_answer;

  FakeProvider& provider(const RegionPtr& region) {
    auto& p = providers[region->hash_key()];
    if (!p) p = std::make_shared<FakeProvider>(region);
    return *p;
  }
  void install_dialog_hook();
  Probe& make(Explore2Mode mode = Explore2Mode::LOAD) {
    const Explore2Task task{.mode = mode};
    pane = std::make_unique<Exp2Widget>(nullptr, task);
    mgr = std::make_unique<Probe>(pane.get(), task);
    mgr->follow(manager.get());
    mgr->initialize();
    return *mgr;
  }
  QString status() const { return bar->currentMessage(); }
  // A page of conn in the coordinator's list; file-like unless plain.
  std::shared_ptr<Exp2ConnMgr> open_page(const ConnPtr& c, const NodePtr& n = nullptr, bool plain = false) {
    std::shared_ptr<Exp2ConnMgr> page;
    if (plain)
      page = Exp2ConnMgr::create<PlainPage>(c, mgr->explore2_task, pane->ui->conn_container);
    else
      page = Exp2ConnMgr::create<TestPage>(c, mgr->explore2_task, pane->ui->conn_container, n);
    mgr->_update_conn_mgr_list(page);
    pane->add_widget(page->conn_widget);
    return page;
  }
  QStringList open_uuids() {
    QStringList out;
    for (const auto& p : mgr->get_conn_mgr_list()) out << p->uuid;
    return out;
  }

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  // Tree clicks and home pages.
  void click_order_data();
  void click_order();
  void region_home_page_is_made_once();
  void home_page_requests();
  void folder_and_delete_requests_data();
  void folder_and_delete_requests();
  void service_pages_data();
  void service_pages();
  void service_page_refusals();

  // Following regions and workers.
  void vanished_regions_lose_their_groups();
  void stopped_or_vanished_workers_close_their_pages_data();
  void stopped_or_vanished_workers_close_their_pages();
  void reboot_closes_one_workers_pages_everywhere();
  void destroyed_coordinator_hears_nothing();

  // Editing stored connections.
  void cancelled_dialogs_store_nothing();
  void new_connection_dialog_by_kind_data();
  void new_connection_dialog_by_kind();
  void new_connection_without_region();
  void new_connection_opens_when_listed();
  void create_failures_data();
  void create_failures();
  void edit_connection_data();
  void edit_connection();
  void edit_keeps_read_only();
  void delete_question_and_outcomes_data();
  void delete_question_and_outcomes();
  void delete_looks_only_in_the_given_region();
  void current_connection_commands_without_page();
};

// ---------------------------------------------------------------------------------------------------------------

void TestExp2WidgetMgrRequests::initTestCase() {
  icons_glbl().reset_icons();
  if (!session_state_glbl().signal_hub) session_state_glbl().signal_hub = std::make_unique<SignalRegistry>();
  connect_to_on_open_ext_svc_web_page(
      *session_state_glbl().signal_hub,
      [this](QString svc, QString tab, auto region, auto node, QString url, QString suffix, QString tip, int delay) {
        tabs << QStringList{svc,
                            tab,
                            region ? region->hash_key() : "none",
                            node ? "node" : "none",
                            url,
                            suffix,
                            tip,
                            QString::number(delay)};
      });
  Exp2WidgetMgr::open_url = [this](const QUrl& url) { opened << url; };
  worker_source = std::make_unique<tavrix_test::FakeWorkerSource>(tavrix_test::FakeWorkerSource::Answers{
      .worker_launcher = [this] { return [this](const RegionPtr& region) { manager->launches << region; }; }});
  // Jobs read the providers set up before they start; a region without one lists nothing.
  Exp2DefinedConnProviderSource::set_getter(
      [this](const RegionPtr& region) -> std::shared_ptr<DefinedConnectionProvider> {
        if (auto p = providers.value(region->hash_key())) return p;
        return std::make_shared<FakeProvider>(region);
      });
  install_dialog_hook();
}

void TestExp2WidgetMgrRequests::install_dialog_hook() {
  Exp2ConnDialogBase::set_exec_hook([this](Exp2ConnDialogBase& d) {
    auto* relational = qobject_cast<Exp2RelationalConnDialog*>(&d);
    dialogs << SeenDialog{qobject_cast<Exp2S3ConnDialog*>(&d) ? "s3"
                          : relational                        ? "relational"
                                                              : "other",
                          relational ? int(relational->conn_type) : 0, d.edit_mode, d.initial_region, d.conn_to_edit};
    return dialog_answer ? dialog_answer(d) : int(QDialog::Rejected);
  });
}

void TestExp2WidgetMgrRequests::init() {
  win = std::make_unique<QMainWindow>();
  bar = new TVXStatusBar(win.get());
  win->setStatusBar(bar);
  session_state_glbl().statusbar = bar;
  notifier_glbl().set_main_win(win.get());
  core_conf_glbl().cloud__local_container_enabled.set(false);
  manager = std::make_unique<FakeCloudAppManager>();
  // Pages reached through a worker bind their worker selector to the process's manager.
  CloudAppManagerFactory::set_singleton(manager.get());
  providers.clear();
  // Every region a test uses has its provider before any job starts.
  for (const RegionPtr& r : QList<RegionPtr>{CloudRegions::get_local_region(), aws("eu-west-1"), aws("us-east-1")})
    provider(r);
  recorder.clear();
  recorder.answers.clear();
  opened.clear();
  tabs.clear();
  dialogs.clear();
  dialog_answer = nullptr;
}

void TestExp2WidgetMgrRequests::cleanup() {
  if (mgr) mgr->delete_();
  // Jobs still running hand back to nobody once the coordinator is gone.
  wait_until([] { return false; }, 200);
  mgr.reset();
  pane.reset();
  CloudAppManagerFactory::set_singleton(nullptr);
  manager.reset();
  win.reset();
}

void TestExp2WidgetMgrRequests::cleanupTestCase() {
  tavrix_test::settle_jobs();
  Exp2WidgetMgr::open_url = nullptr;
  Exp2DefinedConnProviderSource::set_getter({});
  Exp2ConnDialogBase::set_exec_hook({});
}

// ---- Tree clicks and home pages --------------------------------------------------------------------------------

void TestExp2WidgetMgrRequests::click_order_data() {
  QTest::addColumn<int>("type");  // -1: no element
  QTest::addColumn<QString>("effect");
  using T = ExploreConnTreeElementType;
  QTest::newRow("no element") << -1 << "nothing";
  QTest::newRow("new worker") << int(T::LAUNCH_NEW) << "launch";
  QTest::newRow("standard connection") << int(T::STANDARD_CONNECTION) << "page";
  QTest::newRow("worker connection") << int(T::WORKER_CONNECTION) << "page";
  QTest::newRow("local files") << int(T::LOCAL_FILES_CONNECTION) << "page";
  QTest::newRow("external service") << int(T::EXTERNAL_SERVICE) << "page";
  QTest::newRow("models") << int(T::MODELS) << "page";
  QTest::newRow("region") << int(T::REGION) << "home";
  QTest::newRow("folder") << int(T::DIRECTORY) << "nothing";
}

// The first test that holds decides: New Worker launches and puts the selection back on the current page; the
// five connection kinds show their page; a region shows its home page in front without changing the current
// page; anything else does nothing.
void TestExp2WidgetMgrRequests::click_order() {
  QFETCH(int, type);
  QFETCH(QString, effect);
  const RegionPtr region = aws("eu-west-1");
  Probe& m = make();
  const auto local_page = m.get_current_conn_mgr();
  QVERIFY(local_page);
  // A second page is current; the clicked connection element names the local files connection.
  const auto other = open_page(s3_conn("s-1", "sales", region));
  m._change_current_conn_mgr(other);
  QCOMPARE(m.get_current_conn_mgr(), other);
  QWidget* front = pane->ui->conn_container->currentWidget();
  const int pages = pane->ui->conn_container->count();

  m._on_conn_tree_item_clicked(
      type < 0 ? nullptr : element(ExploreConnTreeElementType(type), region, QString(LocalFileConnection::UUID)));
  wait_until([] { return false; }, 100);

  QCOMPARE(manager->launches.size(), effect == "launch" ? 1 : 0);
  if (effect == "launch") QCOMPARE(manager->launches.first(), region);
  if (effect == "page") {
    QCOMPARE(m.get_current_conn_mgr(), local_page);
    QCOMPARE(pane->ui->conn_container->currentWidget(), local_page->conn_widget.data());
  } else {
    QCOMPARE(m.get_current_conn_mgr(), other);
  }
  if (effect == "home") {
    auto* home = m._get_region_home_page(region);
    QVERIFY(home);
    QCOMPARE(pane->ui->conn_container->currentWidget(), home);
    QCOMPARE(pane->ui->conn_container->count(), pages + 1);
  } else {
    QVERIFY(!m._get_region_home_page(region));
    if (effect != "page") QCOMPARE(pane->ui->conn_container->currentWidget(), front);
  }
}

// Two clicks on one region, even through two records of it, make one home page; another region gets its own.
void TestExp2WidgetMgrRequests::region_home_page_is_made_once() {
  Probe& m = make();
  const int pages = pane->ui->conn_container->count();
  m._on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, aws("eu-west-1")));
  auto* first = m._get_region_home_page(aws("eu-west-1"));
  m._on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, aws("eu-west-1")));
  QCOMPARE(m._get_region_home_page(aws("eu-west-1")), first);
  QCOMPARE(pane->ui->conn_container->count(), pages + 1);
  m._on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, aws("us-east-1")));
  QCOMPARE(pane->ui->conn_container->count(), pages + 2);
  QVERIFY(m._get_region_home_page(aws("us-east-1")) != first);
}

// New Connection on a home page reaches the host with the region; View Models shows each model connection of a
// Kubernetes region's group in turn, does nothing without a group, and refuses any other region.
void TestExp2WidgetMgrRequests::home_page_requests() {
  Probe& m = make();
  const auto region = k8s("ann");
  QList<RegionPtr> requested;
  m.events->connect_new_connection_request(nullptr, [&](const RegionPtr& r) { requested << r; });
  m._on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, region));
  auto* home = m._get_region_home_page(region);
  QVERIFY(home);
  home->events->on_new_connection_request(region);
  QCOMPARE(requested, QList<RegionPtr>{region});

  m._on_view_models(region);  // no group: nothing
  QCOMPARE(m.get_current_conn_mgr()->uuid, LocalFileConnection::UUID);
  QVERIFY_THROWS_EXCEPTION(Error, m._on_view_models(aws("eu-west-1")));
  QCOMPARE(m.get_current_conn_mgr()->uuid, LocalFileConnection::UUID);
}

void TestExp2WidgetMgrRequests::folder_and_delete_requests_data() {
  QTest::addColumn<QString>("current");  // "files", "plain", "none"
  QTest::addColumn<bool>("forwarded");
  QTest::newRow("file-like page") << "files" << true;
  QTest::newRow("page that is not file-like") << "plain" << false;
  QTest::newRow("no current page") << "none" << false;
}

// New folder and delete go to the current file-like page, also while a home page is in front; otherwise the
// status bar says so and nothing is forwarded.
void TestExp2WidgetMgrRequests::folder_and_delete_requests() {
  QFETCH(QString, current);
  QFETCH(bool, forwarded);
  Probe& m = make();
  const RegionPtr region = aws("eu-west-1");
  const auto files = std::static_pointer_cast<TestPage>(open_page(s3_conn("s-1", "sales", region)));
  const auto plain = open_page(s3_conn("p-1", "plain", region), nullptr, true);
  if (current == "files") m._change_current_conn_mgr(files);
  if (current == "plain") m._change_current_conn_mgr(plain);
  if (current == "none") {
    // A fresh coordinator before initialize has no current page.
    mgr->delete_();
    mgr = std::make_unique<Probe>(pane.get(), Explore2Task{.mode = Explore2Mode::LOAD});
  }
  mgr->_on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, region));

  mgr->on_new_folder();
  QCOMPARE(files->new_folders, forwarded ? 1 : 0);
  QCOMPARE(status(), forwarded ? QString() : QString("Wrong current connection manager"));
  bar->clearMessage();
  mgr->on_nav_tree_item_delete_request();
  QCOMPARE(files->deletes, forwarded ? 1 : 0);
  QCOMPARE(status(), forwarded ? QString() : QString("Wrong current connection manager"));
  QVERIFY(recorder.boxes.isEmpty());
}

void TestExp2WidgetMgrRequests::service_pages_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("username");
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("svc");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("workflow in a tab") << "workflow"
                                     << "ann"
                                     << "new_tab"
                                     << "airflow"
                                     << "home?search=ann";
  QTest::newRow("experiment in a tab") << "experiment"
                                       << "ann"
                                       << "new_tab"
                                       << "mlflow"
                                       << "";
  QTest::newRow("workflow in the browser") << "workflow"
                                           << "ann"
                                           << "browser"
                                           << "airflow"
                                           << "home?search=ann";
  QTest::newRow("experiment in the browser") << "experiment"
                                             << "ann"
                                             << "browser"
                                             << "mlflow"
                                             << "";
  // The user name is one query value, whatever it holds.
  QTest::newRow("user name encoded") << "workflow"
                                     << "a&b#c d+é"
                                     << "browser"
                                     << "airflow"
                                     << "home?search=a%26b%23c%20d%2B%C3%A9";
  QTest::newRow("user name encoded in a tab") << "workflow"
                                              << "x&y=z"
                                              << "new_tab"
                                              << "airflow"
                                              << "home?search=x%26y%3Dz";
}

// A tab is asked for by name, region, address and suffix with the tool tip "<name> service"; the browser gets the
// address followed directly by the suffix.
void TestExp2WidgetMgrRequests::service_pages() {
  QFETCH(QString, kind);
  QFETCH(QString, username);
  QFETCH(QString, where);
  QFETCH(QString, svc);
  QFETCH(QString, suffix);
  Probe& m = make();
  const auto region = k8s(username);
  ConnPtr c = kind == "workflow" ? ConnPtr(conn<WorkflowsConnection>("w-1", "Flows", region))
                                 : ConnPtr(conn<ExperimentConnection>("w-1", "Flows", region));
  c->url = "https://svc.example.com/wf/";
  m._update_conn_group(region, {c}, kind == "workflow" ? Exp2Tree::WORKFLOW : Exp2Tree::EXPERIMENT);

  if (where == "new_tab")
    m.open_conn_in_new_tab("w-1");
  else
    m.open_conn_in_browser("w-1");

  if (where == "new_tab") {
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.first(), (QStringList{svc, "Flows", region->hash_key(), "none", "https://svc.example.com/wf/", suffix,
                                        "Flows service", "0"}));
    QVERIFY(opened.isEmpty());
  } else {
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toString(QUrl::FullyEncoded), "https://svc.example.com/wf/" + suffix);
    QVERIFY(tabs.isEmpty());
  }
}

// An unknown identifier opens nothing; a connection that is no service, a region that is no Kubernetes region
// and an unknown destination are refused.
void TestExp2WidgetMgrRequests::service_page_refusals() {
  Probe& m = make();
  const auto region = k8s("ann");
  m._update_conn_group(region, {conn<ModelsConnection>("m-1", "Models", region)}, Exp2Tree::MODEL);
  auto flows = conn<WorkflowsConnection>("w-1", "Flows", region);
  m._update_conn_group(region, {flows}, Exp2Tree::WORKFLOW);
  const RegionPtr other = aws("eu-west-1");
  m._update_conn_group(other, {conn<ExperimentConnection>("e-1", "Runs", other)}, Exp2Tree::EXPERIMENT);

  m.open_conn_in_browser("missing");
  m.open_conn_in_new_tab("missing");
  try {
    m.open_conn_in_browser("m-1");
    QFAIL("a model connection opened");
  } catch (const NotSupportedError& e) {
    QVERIFY2(e.message().startsWith("Unsupported conn type: "), qPrintable(e.message()));
  }
  try {
    m._open_conn("w-1", "window");
    QFAIL("an unknown destination opened");
  } catch (const NotSupportedError& e) {
    QCOMPARE(e.message(), QString("Don't know where to open service: window"));
  }
  QVERIFY_THROWS_EXCEPTION(Error, m.open_conn_in_new_tab("e-1"));
  QVERIFY(opened.isEmpty());
  QVERIFY(tabs.isEmpty());
}

// ---- Following regions and workers -----------------------------------------------------------------------------

// Groups of regions the manager no longer lists are dropped; the local group always stays; the others stay in
// their order.
void TestExp2WidgetMgrRequests::vanished_regions_lose_their_groups() {
  Probe& m = make();
  const RegionPtr a = aws("eu-west-1");
  const RegionPtr b = aws("us-east-1");
  const auto k = k8s("ann");
  m._update_conn_group(a, {s3_conn("a-1", "A", a)}, Exp2Tree::DATA_CONNECTION);
  m._update_conn_group(k, {conn<WorkflowsConnection>("k-1", "K", k)}, Exp2Tree::WORKFLOW);
  m._update_conn_group(b, {s3_conn("b-1", "B", b)}, Exp2Tree::DATA_CONNECTION);
  const auto keys = [&] {
    QStringList out;
    for (const auto& g : m.get_conn_group_list()) out << g->hash_key();
    return out;
  };
  const QString local = CloudRegions::get_local_region()->hash_key();

  manager->set_region_list({aws("eu-west-1"), aws("us-east-1"), k});
  manager->events.on_regions_changed();
  QCOMPARE(keys(), (QStringList{local, k->hash_key(), a->hash_key(), b->hash_key()}));

  manager->set_region_list({aws("us-east-1")});
  manager->events.on_regions_changed();
  QCOMPARE(keys(), (QStringList{local, b->hash_key()}));

  manager->set_region_list({});
  manager->events.on_regions_changed();
  QCOMPARE(keys(), QStringList{local});
}

void TestExp2WidgetMgrRequests::stopped_or_vanished_workers_close_their_pages_data() {
  QTest::addColumn<bool>("empty_list");
  QTest::addColumn<QStringList>("kept");
  // Pages: on A with an active worker, a stopping one, a vanished one, no worker; on B with a vanished worker.
  QTest::newRow("workers listed") << false << QStringList{"a-active", "a-none", "b-gone"};
  QTest::newRow("no worker left in the region") << true << QStringList{"a-none", "b-gone"};
}

// Only the region of the event is examined; there a page whose worker is gone or no longer active closes, with a
// debug line naming it; a page without a worker never closes.
void TestExp2WidgetMgrRequests::stopped_or_vanished_workers_close_their_pages() {
  QFETCH(bool, empty_list);
  QFETCH(QStringList, kept);
  make();
  const RegionPtr a = aws("eu-west-1");
  const RegionPtr b = aws("us-east-1");
  const NodePtr active = node("i-active", a);
  const NodePtr stopping = node("i-stopping", a, NodeState::STOPPING);
  if (!empty_list) manager->nodes[a->hash_key()] = {active, stopping};
  open_page(s3_conn("a-active", "active", a), active);
  open_page(s3_conn("a-stopping", "stopping", a), stopping);
  open_page(s3_conn("a-gone", "gone", a), node("i-gone", a));
  open_page(s3_conn("a-none", "none", a));
  open_page(s3_conn("b-gone", "other region", b), node("i-b", b));

  manager->events.on_cloud_nodes_changed(aws("eu-west-1"));

  QVERIFY(wait_until([&] { return open_uuids().size() == kept.size() + 1; }));
  QStringList open = open_uuids();
  open.removeOne(LocalFileConnection::UUID);
  std::sort(open.begin(), open.end());
  QCOMPARE(open, kept);
}

// Closing the pages of a worker that is being rebooted compares instance ids over every region; none does
// nothing.
void TestExp2WidgetMgrRequests::reboot_closes_one_workers_pages_everywhere() {
  Probe& m = make();
  const RegionPtr a = aws("eu-west-1");
  const RegionPtr b = aws("us-east-1");
  open_page(s3_conn("a-1", "one", a), node("i-1", a));
  open_page(s3_conn("b-1", "one elsewhere", b), node("i-1", b));
  open_page(s3_conn("a-2", "two", a), node("i-2", a));
  open_page(s3_conn("a-3", "no worker", a));

  m.delete_connections_of_node(nullptr);
  QCOMPARE(open_uuids().size(), 5);
  // Another record of the same worker: the instance id decides.
  m.delete_connections_of_node(node("i-1", a));
  QVERIFY(wait_until([&] { return open_uuids().size() == 3; }));
  QStringList open = open_uuids();
  std::sort(open.begin(), open.end());
  QCOMPARE(open, (QStringList{"a-2", "a-3", LocalFileConnection::UUID}));

  // The page on show goes with its worker: the local files page takes its place and the change is announced.
  const auto shown = open_page(s3_conn("a-4", "four", a), node("i-4", a));
  m._change_current_conn_mgr(shown);
  int changes = 0;
  m.events->connect_current_connection_mgr_changed(&m, [&] { ++changes; });
  m.delete_connections_of_node(node("i-4", a));
  const auto current = m.get_current_conn_mgr();
  QVERIFY(current);
  QCOMPARE(current->uuid, LocalFileConnection::UUID);
  QCOMPARE(changes, 1);
  QCOMPARE(pane->ui->conn_container->currentWidget(), current->conn_widget.data());
}

// After delete_, and after the coordinator was destroyed without it, neither a manager event nor a tree click
// reaches it.
void TestExp2WidgetMgrRequests::destroyed_coordinator_hears_nothing() {
  Probe& m = make();
  const RegionPtr a = aws("eu-west-1");
  open_page(s3_conn("a-1", "one", a), node("i-1", a));
  m.delete_();
  manager->events.on_cloud_nodes_changed(a);
  manager->events.on_regions_changed();
  pane->conn_tree_widget->events->on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, a));
  QVERIFY(!m._get_region_home_page(a));

  // A host that closes without delete_.
  mgr = std::make_unique<Probe>(pane.get(), Explore2Task{.mode = Explore2Mode::LOAD});
  mgr->follow(manager.get());
  mgr.reset();
  manager->events.on_cloud_nodes_changed(a);
  manager->events.on_regions_changed();
  pane->conn_tree_widget->events->on_conn_tree_item_clicked(element(ExploreConnTreeElementType::REGION, a));
  pane.reset();
  manager->events.on_regions_changed();
  QVERIFY(manager->launches.isEmpty());
}

// ---- Editing stored connections --------------------------------------------------------------------------------

// Cancelled New and Edit dialogs store nothing; the edit dialog shows the stored connection.
void TestExp2WidgetMgrRequests::cancelled_dialogs_store_nothing() {
  Probe& m = make();
  const RegionPtr local = CloudRegions::get_local_region();
  provider(local).stored = s3_conn("s-1", "sales", local);

  m.on_new_connection();
  m.on_new_connection(TVXConn::POSTGRESQL);
  m.on_edit_connection(local, "s-1");
  QVERIFY(wait_until([&] { return dialogs.size() == 3; }));
  wait_until([] { return false; }, 200);
  QVERIFY(recorder.boxes.isEmpty());
  QCOMPARE(provider(local).calls(), QStringList{"get s-1"});

  Exp2S3ConnDialog edit(pane.get(), provider(local).stored);
  QVERIFY(edit.edit_mode);
  QCOMPARE(edit.get_conn_name(), QString("sales"));
  QCOMPARE(edit.ui.bucket_combo->currentText(), QString("bucket-s-1"));
  QCOMPARE(edit.get_tree_path(), std::nullopt);
}

void TestExp2WidgetMgrRequests::new_connection_dialog_by_kind_data() {
  QTest::addColumn<int>("conn_type");  // 0: no argument
  QTest::addColumn<QString>("dialog");
  QTest::newRow("no argument") << 0 << "s3";
  QTest::newRow("S3") << int(TVXConn::S3) << "s3";
  QTest::newRow("PostgreSQL") << int(TVXConn::POSTGRESQL) << "relational";
  QTest::newRow("SQLite") << int(TVXConn::SQLITE) << "relational";
  QTest::newRow("local files") << int(TVXConn::LOCAL_FILE) << "none";
}

// S3 opens the S3 dialog, a relational kind the relational dialog of that kind, each preselecting the tree's
// current region; any other kind opens nothing. Cancel stores nothing.
void TestExp2WidgetMgrRequests::new_connection_dialog_by_kind() {
  QFETCH(int, conn_type);
  QFETCH(QString, dialog);
  Probe& m = make();
  const RegionPtr local = CloudRegions::get_local_region();
  // The tree's current row is a connection of an AWS region.
  const RegionPtr region = aws("eu-west-1");
  m._update_conn_group(region, {s3_conn("s-1", "sales", region)}, Exp2Tree::DATA_CONNECTION);
  m._refresh_conn_tree();
  auto* view = pane->conn_tree_widget->conn_tree_view;
  const auto index = qobject_cast<ExploreConnTreeModel*>(view->model())->find_by_uuid("s-1");
  QVERIFY(index && index->isValid());
  view->setCurrentIndex(*index);
  if (conn_type == 0)
    m.on_new_connection();
  else
    m.on_new_connection(TVXConn(conn_type));
  if (dialog == "none") {
    QVERIFY(dialogs.isEmpty());
    return;
  }
  QCOMPARE(dialogs.size(), 1);
  const SeenDialog& d = dialogs.first();
  QCOMPARE(d.kind, dialog);
  if (dialog == "relational") QCOMPARE(d.conn_type, conn_type);
  QVERIFY(!d.edit_mode);
  QVERIFY(d.initial_region);
  QCOMPARE(d.initial_region->hash_key(), region->hash_key());
  QVERIFY(recorder.boxes.isEmpty());
  QVERIFY(provider(local).calls().isEmpty());
  QVERIFY(provider(region).calls().isEmpty());
}

// OK with "Please select" in the region list is the user's error; no job starts.
void TestExp2WidgetMgrRequests::new_connection_without_region() {
  Probe& m = make();
  dialog_answer = [](Exp2ConnDialogBase& d) { return fill_s3(d, nullptr, "sales", "bucket-b"); };
  m.on_new_connection();
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().text, QString("Please select a cloud region"));
  wait_until([] { return false; }, 200);
  QVERIFY(provider(CloudRegions::get_local_region()).calls().isEmpty());
}

// The dialog's values reach the store (read-only ticked: not writable; empty tree path: none); no message is
// shown, and once the reread data-connection list holds the new connection its page is the current one.
void TestExp2WidgetMgrRequests::new_connection_opens_when_listed() {
  core_conf_glbl().cloud__local_container_enabled.set(true);
  const RegionPtr region = CloudRegions::get_local_container_region();
  FakeProvider& p = provider(region);
  // The store lists the new connection from now on.
  p.lists[int(DefinedConnectionType::DATA_CONNECTION)] = {s3_conn("new-id", "sales", region)};
  Probe& m = make();
  dialog_answer = [&](Exp2ConnDialogBase& d) { return fill_s3(d, region, "sales", "bucket-a", "", true); };
  m.on_new_connection();
  QVERIFY(wait_until([&] { return !p.calls().isEmpty(); }));
  QCOMPARE(p.calls(), QStringList{"create sales s3://bucket-a/ none ro"});
  QVERIFY(wait_until([&] {
    const auto page = m.get_current_conn_mgr();
    return page && page->uuid == "new-id";
  }));
  QVERIFY(recorder.boxes.isEmpty());
}

void TestExp2WidgetMgrRequests::create_failures_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("text");
  QTest::newRow("store refuses") << "refused"
                                 << "The store refused it";
  QTest::newRow("store raises") << "throws"
                                << "Couldn't create connection for region : ";
}

// A failed creation is a pop-up with the job's message; nothing is reread.
void TestExp2WidgetMgrRequests::create_failures() {
  QFETCH(QString, answer);
  QFETCH(QString, text);
  Probe& m = make();
  const RegionPtr region = aws("eu-west-1");
  provider(region).answer = answer;
  dialog_answer = [&](Exp2ConnDialogBase& d) { return fill_s3(d, region, "sales", "bucket-b"); };
  m.on_new_connection();
  QVERIFY(wait_until([&] { return !recorder.boxes.isEmpty(); }));
  QVERIFY2(recorder.boxes.first().text.contains(text), qPrintable(recorder.boxes.first().text));
  QCOMPARE(provider(region).calls(), QStringList{"create sales s3://bucket-b/ none rw"});
  QCOMPARE(m.get_current_conn_mgr()->uuid, LocalFileConnection::UUID);
}

void TestExp2WidgetMgrRequests::edit_connection_data() {
  QTest::addColumn<QString>("read");         // answer of get_conn
  QTest::addColumn<QString>("stored");       // "s3", "relational", "local file"
  QTest::addColumn<QString>("update");       // answer of update; "" = no update expected
  QTest::addColumn<QString>("status_line");  // status bar after reading
  QTest::addColumn<QString>("popup");        // pop-up text part
  QTest::addColumn<bool>("page_stays");
  QTest::newRow("updated") << "ok"
                           << "s3"
                           << "ok"
                           << ""
                           << "" << false;
  QTest::newRow("update refused") << "ok"
                                  << "s3"
                                  << "refused"
                                  << ""
                                  << "The store refused it" << true;
  QTest::newRow("update raises") << "ok"
                                 << "s3"
                                 << "throws"
                                 << ""
                                 << "Couldn't update connection for region : eu-west-1" << true;
  QTest::newRow("read fails") << "throws"
                              << "s3"
                              << ""
                              << "Couldn't get defined connection for conn_uuid : s-1"
                              << "" << true;
  QTest::newRow("nothing stored") << "empty"
                                  << "s3"
                                  << ""
                                  << "Connection info is empty"
                                  << "" << true;
  QTest::newRow("kind without a dialog") << "ok"
                                         << "local file"
                                         << ""
                                         << ""
                                         << "" << true;
}

// The stored connection is read in the background (failures to the status bar), edited in the dialog of its kind
// and updated for the asked region and its own identifier; a successful update drops its open page.
void TestExp2WidgetMgrRequests::edit_connection() {
  QFETCH(QString, read);
  QFETCH(QString, stored);
  QFETCH(QString, update);
  QFETCH(QString, status_line);
  QFETCH(QString, popup);
  QFETCH(bool, page_stays);
  Probe& m = make();
  const RegionPtr region = aws("eu-west-1");
  FakeProvider& p = provider(region);
  p.answer = read;
  ConnPtr c = s3_conn("s-1", "sales", region);
  if (stored == "local file") c->conn_conf = std::make_shared<LocalFileConnConf>();
  p.stored = c;
  open_page(c, node("i-1", region));
  dialog_answer = [&](Exp2ConnDialogBase& d) {
    p.answer = update;
    return fill_s3(d, nullptr, "sales eu", "bucket-b", "team");
  };

  m.on_edit_connection(region, "s-1");
  QVERIFY(wait_until([&] { return !p.calls().isEmpty(); }));
  wait_until([&] { return !status().isEmpty() || !recorder.boxes.isEmpty() || p.calls().size() > 1; }, 3000);
  wait_until([] { return false; }, 300);
  QCOMPARE(dialogs.size(), update.isEmpty() ? 0 : 1);
  if (!dialogs.isEmpty()) {
    QCOMPARE(dialogs.first().kind, QString("s3"));
    QVERIFY(dialogs.first().edit_mode);
    QCOMPARE(dialogs.first().conn_to_edit, c);
    QVERIFY(!dialogs.first().initial_region);
    QCOMPARE(p.calls(), (QStringList{"get s-1", "update s-1 sales eu s3://bucket-b/ team rw"}));
  } else {
    QCOMPARE(p.calls(), QStringList{"get s-1"});
  }
  if (!status_line.isEmpty()) QVERIFY2(status().contains(status_line), qPrintable(status()));
  if (popup.isEmpty()) {
    QVERIFY(recorder.boxes.isEmpty());
  } else {
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY2(recorder.boxes.first().text.contains(popup), qPrintable(recorder.boxes.first().text));
  }
  QVERIFY(wait_until([&] { return open_uuids().contains("s-1") == page_stays; }));
}

// OK on an unchanged edit of a read-only connection stores it read-only again, with its own bucket and path.
void TestExp2WidgetMgrRequests::edit_keeps_read_only() {
  Probe& m = make();
  const RegionPtr region = aws("eu-west-1");
  FakeProvider& p = provider(region);
  ConnPtr c = s3_conn("s-1", "sales", region);
  c->can_write = false;
  c->tree_path = "team";
  p.stored = c;
  dialog_answer = [](Exp2ConnDialogBase& d) {
    return d.is_read_only_checked() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  m.on_edit_connection(region, "s-1");
  QVERIFY(wait_until([&] { return p.calls().size() == 2; }));
  QCOMPARE(p.calls(), (QStringList{"get s-1", "update s-1 sales s3://bucket-s-1/ team ro"}));
}

void TestExp2WidgetMgrRequests::delete_question_and_outcomes_data() {
  QTest::addColumn<int>("reply");
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("deleted");
  QTest::addColumn<QString>("popup");
  QTest::newRow("yes") << int(QMessageBox::Yes) << "ok" << true << "";
  QTest::newRow("no") << int(QMessageBox::No) << "ok" << false << "";
  QTest::newRow("box closed") << int(QMessageBox::NoButton) << "ok" << false << "";
  QTest::newRow("yes, store refuses") << int(QMessageBox::Yes) << "refused" << false << "The store refused it";
  QTest::newRow("yes, store raises") << int(QMessageBox::Yes) << "throws" << false
                                     << "Couldn't delete connection for conn_uuid : s-1";
}

// The question names the connection, offers Yes and No with No as default; only Yes deletes; a deletion drops
// the open page, a failure is a pop-up and keeps it.
void TestExp2WidgetMgrRequests::delete_question_and_outcomes() {
  QFETCH(int, reply);
  QFETCH(QString, answer);
  QFETCH(bool, deleted);
  QFETCH(QString, popup);
  Probe& m = make();
  const RegionPtr region = aws("eu-west-1");
  FakeProvider& p = provider(region);
  p.answer = answer;
  const ConnPtr c = s3_conn("s-1", "sales", region);
  m._update_conn_group(region, {c}, Exp2Tree::DATA_CONNECTION);
  m._change_current_conn_mgr(open_page(c, node("i-1", region)));
  recorder.answers = {QMessageBox::StandardButton(reply)};

  m.on_delete_current_connection();
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().title, QString("Deleting Connection"));
  QCOMPARE(recorder.boxes.first().text, QString("Would you like to continue deleting connection \nsales ?"));
  QCOMPARE(recorder.boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(recorder.boxes.first().default_button, QMessageBox::No);
  if (reply != int(QMessageBox::Yes)) {
    wait_until([] { return false; }, 200);
    QVERIFY(p.calls().isEmpty());
    QVERIFY(open_uuids().contains("s-1"));
    return;
  }
  QVERIFY(wait_until([&] { return !p.calls().isEmpty(); }));
  QCOMPARE(p.calls(), QStringList{"delete s-1"});
  if (!popup.isEmpty()) {
    QVERIFY(wait_until([&] { return recorder.boxes.size() == 2; }));
    QVERIFY2(recorder.boxes.last().text.contains(popup), qPrintable(recorder.boxes.last().text));
  }
  QVERIFY(wait_until([&] { return open_uuids().contains("s-1") != deleted; }));
  wait_until([] { return false; }, 200);
  QCOMPARE(open_uuids().contains("s-1"), !deleted);
}

// The connection is looked for in the given region's group only: the same identifier in another region is not
// what the question names, and an identifier only another region holds is neither asked about nor deleted.
void TestExp2WidgetMgrRequests::delete_looks_only_in_the_given_region() {
  Probe& m = make();
  const RegionPtr a = aws("eu-west-1");
  const RegionPtr b = aws("us-east-1");
  m._update_conn_group(a, {s3_conn("same", "in A", a)}, Exp2Tree::DATA_CONNECTION);
  m._update_conn_group(b, {s3_conn("same", "in B", b), s3_conn("b-only", "B only", b)}, Exp2Tree::DATA_CONNECTION);
  recorder.answers = {QMessageBox::Yes};

  m.on_delete_connection(b, "same");
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().text, QString("Would you like to continue deleting connection \nin B ?"));
  QVERIFY(wait_until([&] { return !provider(b).calls().isEmpty(); }));
  QCOMPARE(provider(b).calls(), QStringList{"delete same"});

  recorder.clear();
  QVERIFY_THROWS_EXCEPTION(Error, m.on_delete_connection(a, "b-only"));
  wait_until([] { return false; }, 200);
  QVERIFY(recorder.boxes.isEmpty());
  QVERIFY(provider(a).calls().isEmpty());
  QCOMPARE(provider(b).calls(), QStringList{"delete same"});
}

// Edit and delete of the current connection do nothing at all when there is no current page.
void TestExp2WidgetMgrRequests::current_connection_commands_without_page() {
  const Explore2Task task{.mode = Explore2Mode::LOAD};
  pane = std::make_unique<Exp2Widget>(nullptr, task);
  mgr = std::make_unique<Probe>(pane.get(), task);
  mgr->follow(manager.get());
  QVERIFY(!mgr->get_current_conn_mgr());
  mgr->on_edit_current_connection();
  mgr->on_delete_current_connection();
  wait_until([] { return false; }, 200);
  QVERIFY(recorder.boxes.isEmpty());
  QVERIFY(dialogs.isEmpty());
  QVERIFY(provider(CloudRegions::get_local_region()).calls().isEmpty());
}

QTEST_MAIN(TestExp2WidgetMgrRequests)
#include "tst_exp2_widget_mgr_requests.moc"
