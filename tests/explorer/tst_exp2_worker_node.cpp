// The Cloud Worker chooser of the remote source pages and its manager: refills, the kept choice, the fixed
// worker, preselection by extension, the user's picks, the help box, the automatic launch by region and
// connection kind, and the manager's requests to a stand-in Cloud Worker manager.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "explorer/exp2_worker_node_widget.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/status_display.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"

using namespace tavrixcore;
using NodePtr = std::shared_ptr<CloudNode>;
using RegionPtr = std::shared_ptr<CloudRegion>;

namespace {

// A double, so that a suffix with a fraction keeps it: "@3.5" gives 3.5 * 1073741824 = 3758096384
// bytes, cut to a whole number after the multiplication.
constexpr double GIB = 1024.0 * 1024.0 * 1024.0;

// help_box compares this text character for character with the button's tool tip and with the box,
// so a change of wording in the form has to be made here too, blank lines and the space before the
// first one included.
const QString HELP_TEXT = QStringLiteral(
    "Cloud Workers are \"on-demand machines\" in the cloud that serve only you. \n\nThey perform advanced "
    "functionality that the Tavrix AI App cannot perform by itself.\n\nYou can use multiple Tavrix AI Cloud "
    "Workers at the same time, and in different sizes too.\n\nCloud Workers dispose of themselves when they are "
    "idle, or you can terminate them manually.");

// A worker: "name" ready and running; "name:wait" running but not ready; "name:off" stopped; a suffix "@3.5"
// gives that many GB of free memory (none: not measured).
NodePtr node(const QString& spec) {
  // Counts on through the whole run, so two workers never share a uuid, even when tests build them
  // from the same spec. Tests that look for a fixed worker by uuid rely on that.
  static int next = 0;
  QString name = spec;
  CloudNodeData d;
  d.state = NodeState::RUNNING;
  d.ready = true;
  // The memory suffix has to go first, because the state is recognised by the end of the name.
  // "w1:wait@2" is cut at index 7 into 2 GB and "w1:wait", which then becomes "w1", running but
  // not ready. Without "@" system_stat keeps its default, which the chooser words as "free memory
  // not measured yet".
  if (const int at = name.indexOf('@'); at >= 0) {
    d.system_stat = NodeSystemStat{.free_mem_bytes = qint64(name.mid(at + 1).toDouble() * GIB),
                                   .total_mem_bytes = qint64(16 * GIB)};
    name = name.left(at);
  }
  if (name.endsWith(":wait")) {
    name.chop(5);
    d.ready = false;
  } else if (name.endsWith(":off")) {
    name.chop(4);
    d.ready = false;
    d.state = NodeState::STOPPED;
  }
  d.name = name;
  d.uuid = QStringLiteral("uuid-%1").arg(++next);
  d.instance_id = QStringLiteral("i-%1").arg(next);
  return std::make_shared<CloudNode>(d);
}

// Keeps the order of the specs. Tests address workers by position, and the chooser's rule of the
// first ready worker depends on it.
QList<NodePtr> nodes(const QStringList& specs) {
  QList<NodePtr> list;
  for (const QString& s : specs) list << node(s);
  return list;
}

QStringList texts(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Any word other than "k8s" and "local" gives the AWS region. Every call builds a new object, so a
// test that later compares regions holds on to one result instead of calling twice.
RegionPtr region_of(const QString& kind) {
  if (kind == "k8s")
    return std::make_shared<K8sRegion>(
        std::make_shared<K8sConfig>(QStringLiteral("https://k8s.example.org"), QStringLiteral("ana@example.org")));
  if (kind == "local") return std::make_shared<LocalContainerRegion>();
  return std::make_shared<AWSRegion>("us-east-1", "US East");
}

std::shared_ptr<DefinedConnection> connection(TVXConn kind, const QString& name = QStringLiteral("Sales db")) {
  auto c = std::make_shared<DefinedConnection>();
  c->name = name;
  c->conn_conf = std::make_shared<RelationalConnConf>(kind);
  return c;
}

// A status bar widget and a StatusDisplay in one, so that it can stand as the session's status
// bar. Both message calls write to the same list, so a test need not care which of them was used;
// the timeout is dropped.
class RecordingBar : public QStatusBar, public StatusDisplay {
 public:
  QStringList messages;
  void show_status_message(const QString& m, int) override { messages << m; }
  void show_status_message2(const QString& m, int) override { messages << m; }
};

// The Cloud Worker manager with its worker list, launches and refreshes recorded.
class StandInManager : public CloudAppManager {
 public:
  struct Launch {
    RegionPtr region;
    QString subtitle;
    QString extension_requested;
  };
  QList<NodePtr> nodes;
  // Mutable because get_node_list is const and still has to note each request.
  mutable QList<RegionPtr> list_requests;
  QList<Launch> launches;
  QList<RegionPtr> refreshes;

  // Gives the same workers whatever region is asked for. Whether the right region was asked shows
  // in list_requests alone.
  QList<NodePtr> get_node_list(const RegionPtr& region) const override {
    list_requests << region;
    return nodes;
  }
  void launch_with_dialog(const RegionPtr& region, const QString& subtitle,
                          const QString& extension_requested) override {
    launches << Launch{region, subtitle, extension_requested};
  }
  // Records the request and does nothing more: no change event follows, so a reload does not
  // refill the chooser unless the test fires on_cloud_nodes_changed itself.
  void refresh_nodes_async(const RegionPtr& region, std::optional<int>, std::optional<int>, bool) override {
    refreshes << region;
  }
  // Empties the worker list as well as the records, so a test sets nodes before it initializes a
  // page manager.
  void clear() {
    nodes.clear();
    list_requests.clear();
    launches.clear();
    refreshes.clear();
  }
};

// Counts the chooser's three events.
struct EventCounter {
  int changed = 0, launch = 0, reload = 0;
  // The handlers hold this, so the counter has to stay where it was built for as long as events
  // are fired. Events fired before it is built are not counted, and several tests build it late
  // for that reason.
  explicit EventCounter(Exp2WorkerNodeWidget& w) {
    w.events.connect_worker_node_changed(nullptr, [this] { ++changed; });
    w.events.connect_launch_new_requested(nullptr, [this] { ++launch; });
    w.events.connect_reload_worker_node_requested(nullptr, [this] { ++reload; });
  }
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. init runs before each test and before each row of a _data table. The tests
// share one manager, one bar and one box recorder, so they depend on init emptying them.
class TestExp2WorkerNode : public QObject {
  Q_OBJECT
  StandInManager* manager = nullptr;
  RecordingBar* bar = nullptr;
  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase();
  void init();
  void cleanupTestCase();

  void events_connect_and_disconnect();
  void refill_data();
  void refill();
  void current_worker_kept();
  void fixed_worker();
  void user_picks_data();
  void user_picks();
  void help_box();
  void refill_after_combo_deleted();

  void header_row();
  void initialize_and_fixed_worker();
  void auto_launch_data();
  void auto_launch();
  void preselection_by_region_data();
  void preselection_by_region();
  void chooser_requests();
  void change_events_and_unregister();
  void needs_the_cloud_worker_manager();
};

void TestExp2WorkerNode::initTestCase() {
  icons_glbl().reset_icons();
  bar = new RecordingBar;
  session_state_glbl().statusbar = bar;
  manager = new StandInManager;
  // Start-up: the sign-in refresh handed back, then one worker-list refresh per region.
  QVERIFY(tavrix_test::wait_until(
      [this] {
        // Both conditions count: the job count can be zero before the refreshes were asked for. A
        // refresh arriving after this wait would land in the records of some test, and
        // chooser_requests and change_events_and_unregister compare that list exactly.
        return thread_coordinator_glbl().active_job_count() == 0 &&
               manager->refreshes.size() >= manager->get_region_list(false).size();
      },
      30000));
  CloudAppManagerFactory::set_singleton(manager);
}

void TestExp2WorkerNode::init() {
  manager->clear();
  bar->messages.clear();
  boxes.clear();
}

void TestExp2WorkerNode::cleanupTestCase() {
  // The order matters: jobs come to rest while the manager still exists, then the factory lets go
  // of the pointer, and the objects are deleted last.
  tavrix_test::settle_jobs();
  CloudAppManagerFactory::set_singleton(nullptr);
  delete manager;
  delete bar;
}

// Each event reaches its handlers until they are disconnected; disconnecting twice or an empty connection is
// harmless.
void TestExp2WorkerNode::events_connect_and_disconnect() {
  // The events object is used without a widget here, so the counts come from the direct calls
  // below and nothing else.
  Exp2WorkerNodeWidgetEvents ev;
  int changed = 0, launch = 0, reload = 0;
  auto c1 = ev.connect_worker_node_changed(nullptr, [&] { ++changed; });
  auto c2 = ev.connect_launch_new_requested(nullptr, [&] { ++launch; });
  auto c3 = ev.connect_reload_worker_node_requested(nullptr, [&] { ++reload; });
  ev.on_worker_node_changed();
  ev.on_launch_new_requested();
  ev.on_launch_new_requested();
  ev.on_reload_worker_node_requested();
  QCOMPARE(std::tuple(changed, launch, reload), std::tuple(1, 2, 1));
  ev.disconnect_worker_node_changed(c1);
  ev.disconnect_worker_node_changed(c1);
  ev.disconnect_launch_new_requested(c2);
  ev.disconnect_reload_worker_node_requested(QMetaObject::Connection());
  ev.on_worker_node_changed();
  ev.on_launch_new_requested();
  ev.on_reload_worker_node_requested();
  // changed and launch stay at 1 and 2 because their handlers are gone. reload rises from 1 to 2,
  // since disconnecting an empty connection left c3 in place.
  QCOMPARE(std::tuple(changed, launch, reload), std::tuple(1, 2, 2));
  ev.disconnect_reload_worker_node_requested(c3);
  ev.on_reload_worker_node_requested();
  QCOMPARE(reload, 2);
}

void TestExp2WorkerNode::refill_data() {
  QTest::addColumn<QStringList>("workers");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("current");

  // The entries that are there even without workers. Workers go between the first and the second
  // of them.
  const QStringList fixed{"Please select", "Start New Worker", "Reload Workers"};
  QTest::newRow("empty") << QStringList{} << QString() << fixed << "Please select";
  // A worker that is starting or stopped is left out of the list altogether, even when its memory
  // is known.
  QTest::newRow("none ready") << QStringList{"w1:wait@2", "w2:off@2"} << QString() << fixed << "Please select";
  // w0 is skipped, so the first ready worker is Worker-1, second in the list. Memory is shown with
  // one decimal: 8 becomes "8.0GB".
  QTest::newRow("first ready") << QStringList{"w0:wait@1", "Worker-1@3.5", "Worker-2@8"} << QString()
                               << QStringList{"Please select", "Worker-1 (3.5GB free memory)",
                                              "Worker-2 (8.0GB free memory)", "Start New Worker", "Reload Workers"}
                               << "Worker-1 (3.5GB free memory)";
  QTest::newRow("not measured") << QStringList{"Worker-1"} << QString()
                                << QStringList{"Please select", "Worker-1 (free memory not measured yet)",
                                               "Start New Worker", "Reload Workers"}
                                << "Worker-1 (free memory not measured yet)";
  // The extension is looked for anywhere in the name and without regard to case. w1 is passed over
  // although it is ready and first, and of the two matches the earlier one wins.
  QTest::newRow("extension preselects") << QStringList{"w1@1", "My-ORACLE-1@2", "oracle-2@3"} << "oracle"
                                        << QStringList{"Please select",
                                                       "w1 (1.0GB free memory)",
                                                       "My-ORACLE-1 (2.0GB free memory)",
                                                       "oracle-2 (3.0GB free memory)",
                                                       "Start New Worker",
                                                       "Reload Workers"}
                                        << "My-ORACLE-1 (2.0GB free memory)";
  // Case is ignored on the side of the extension too.
  QTest::newRow("capitalised extension") << QStringList{"w1@1", "oracle-2@3"} << "Oracle"
                                         << QStringList{"Please select", "w1 (1.0GB free memory)",
                                                        "oracle-2 (3.0GB free memory)", "Start New Worker",
                                                        "Reload Workers"}
                                         << "oracle-2 (3.0GB free memory)";
  // An extension without a match does not fall back on the first ready worker: w1 and w2 stay on
  // offer, but the user has to choose.
  QTest::newRow("extension matches none") << QStringList{"w1@1", "w2@2"} << "snowflake"
                                          << QStringList{"Please select", "w1 (1.0GB free memory)",
                                                         "w2 (2.0GB free memory)", "Start New Worker", "Reload Workers"}
                                          << "Please select";
  // The name matches, but a worker that is not ready cannot be preselected, and w2 does not take
  // its place.
  QTest::newRow("extension of a worker not ready")
      << QStringList{"oracle-1:wait@1", "w2@2"} << "oracle"
      << QStringList{"Please select", "w2 (2.0GB free memory)", "Start New Worker", "Reload Workers"}
      << "Please select";
}

// Entries, their data and the current entry after one refill of a fresh chooser; one worker-changed event.
void TestExp2WorkerNode::refill() {
  QFETCH(QStringList, workers);
  QFETCH(QString, extension);
  QFETCH(QStringList, entries);
  QFETCH(QString, current);

  QWidget page;
  // The page owns the chooser and deletes it when it goes out of scope, so the tests never delete
  // it themselves.
  auto* w = new Exp2WorkerNodeWidget(&page);
  QComboBox* combo = w->ui->worker_node_combo;
  EventCounter count(*w);
  QVERIFY(!w->get_current_node());

  const QList<NodePtr> list = nodes(workers);
  w->bind_nodes(list, extension);
  QCOMPARE(texts(combo), entries);
  QCOMPARE(combo->currentText(), current);
  // Filling a combo box moves its current index along the way, yet a refill has to report one
  // change, and nothing that looks like a launch or reload request.
  QCOMPARE(std::tuple(count.changed, count.launch, count.reload), std::tuple(1, 0, 0));
  QVERIFY(combo->isEnabled());

  QCOMPARE(combo->itemData(0).toString(), Exp2WorkerNodeWidget::PLEASE_SELECT);
  // The last two entries are addressed from the end because the number of workers varies by row.
  // With no workers the count is 3 and they sit at 1 and 2.
  QCOMPARE(combo->itemData(combo->count() - 2).toString(), Exp2WorkerNodeWidget::LAUNCH_NEW);
  QCOMPARE(combo->itemData(combo->count() - 1).toString(), Exp2WorkerNodeWidget::RELOAD);
  for (int i = 0; i < combo->count(); ++i) QVERIFY(!combo->itemIcon(i).isNull());
  // The current worker is the very object bound; the other entries give none.
  const NodePtr chosen = w->get_current_node();
  if (current == "Please select") {
    QVERIFY(!chosen);
  } else {
    QVERIFY(chosen);
    // Shared pointers compare by address, so a copy with equal fields would not pass.
    QVERIFY(std::find(list.begin(), list.end(), chosen) != list.end());
    // The " (" makes sure that the whole name was shown and not just a beginning of it.
    QVERIFY(combo->currentText().startsWith(chosen->name() + " ("));
  }
}

// The worker current before a refill stays current while it is listed, over the fixed worker and the first
// qualifying one; once it is gone "Please select" stays for that refill only.
void TestExp2WorkerNode::current_worker_kept() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  QComboBox* combo = w->ui->worker_node_combo;
  EventCounter count(*w);
  const QList<NodePtr> list = nodes({"a@1", "b@2", "c@3"});

  w->bind_nodes(list);
  QCOMPARE(w->get_current_node(), list[0]);
  // Index 0 is "Please select" and a is at 1, so b is at 2. The first refill and this pick make
  // two change events.
  combo->setCurrentIndex(2);  // the user picks b
  QCOMPARE(w->get_current_node(), list[1]);
  QCOMPARE(count.changed, 2);

  // c becomes the fixed worker while b is current. The following refills show that the current
  // worker goes before the fixed one.
  w->set_constant_node(list[2]->uuid());
  w->bind_nodes({list[0], list[1], list[2]});
  QCOMPARE(w->get_current_node(), list[1]);
  w->bind_nodes({list[2], list[1]});  // other order, b still current
  QCOMPARE(w->get_current_node(), list[1]);
  QCOMPARE(combo->currentIndex(), 2);

  // Both the fixed worker c and the first ready worker a are on offer, and neither is put in b's
  // place unasked.
  w->bind_nodes({list[0], list[2]});  // b gone
  QCOMPARE(combo->currentText(), QString("Please select"));
  QVERIFY(!w->get_current_node());
  w->bind_nodes({list[0], list[2]});  // the next refill falls back on the fixed worker
  QCOMPARE(w->get_current_node(), list[2]);
  // Five refills and one pick. Setting the fixed worker fires no event.
  QCOMPARE(count.changed, 6);
  QCOMPARE(count.launch + count.reload, 0);
}

// A fixed worker: the chooser is disabled for good and shows the worker once it is ready.
void TestExp2WorkerNode::fixed_worker() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  QComboBox* combo = w->ui->worker_node_combo;
  const NodePtr a = node("a@1");
  // Second in the list and not ready at first, so showing it cannot be confused with the rule of
  // the first ready worker.
  const NodePtr fixed = node("b:wait@2");

  w->set_constant_node(fixed->uuid());
  QVERIFY(!combo->isEnabled());
  // The fixed worker disables the box at once but adds nothing to it; even "Please select" comes
  // with the first refill.
  QCOMPARE(combo->count(), 0);
  w->bind_nodes({a, fixed});
  QCOMPARE(combo->currentText(), QString("Please select"));  // not ready: neither it nor the first worker
  QVERIFY(!combo->isEnabled());

  // The object is changed in place, and the chooser learns of it with the next refill. No worker
  // was current before, so the fixed one is free to take the place.
  fixed->set_ready(true);
  w->bind_nodes({a, fixed});
  QCOMPARE(w->get_current_node(), fixed);
  QVERIFY(!combo->isEnabled());
  QVERIFY(w->ui->cloud_worker_help_button->isEnabled());
}

void TestExp2WorkerNode::user_picks_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("changed");
  QTest::addColumn<int>("launch");
  QTest::addColumn<int>("reload");
  // Entries: Please select, w1, w2, Start New Worker, Reload Workers; w1 is current after the refill.
  QTest::newRow("Please select") << 0 << 0 << 0 << 0;
  QTest::newRow("another worker") << 2 << 1 << 0 << 0;
  QTest::newRow("Start New Worker") << 3 << 0 << 1 << 0;
  QTest::newRow("Reload Workers") << 4 << 0 << 0 << 1;
}

// A pick becomes one event; the chooser stays on the picked entry.
void TestExp2WorkerNode::user_picks() {
  QFETCH(int, index);
  QFETCH(int, changed);
  QFETCH(int, launch);
  QFETCH(int, reload);
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  QComboBox* combo = w->ui->worker_node_combo;
  // Filled before the counter is attached, so the refill's own change event is left out of the
  // counts.
  w->bind_nodes(nodes({"w1@1", "w2@2"}));
  EventCounter count(*w);

  // QComboBox signals a changed index alike for code and for a user, so this call stands for a
  // pick.
  combo->setCurrentIndex(index);
  QCOMPARE(std::tuple(count.changed, count.launch, count.reload), std::tuple(changed, launch, reload));
  QCOMPARE(combo->currentIndex(), index);
  // Of the indexes used here, 2 is the one that holds a worker; 0, 3 and 4 are entries without
  // one.
  QCOMPARE(bool(w->get_current_node()), index == 2);

  combo->setCurrentIndex(index);  // the same entry again: no change, nothing emitted
  QCOMPARE(count.changed + count.launch + count.reload, changed + launch + reload);
}

// "?" shows the button's tool tip, as the form words it, in an information box.
void TestExp2WorkerNode::help_box() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  QCOMPARE(w->ui->cloud_worker_help_button->toolTip(), HELP_TEXT);
  QTest::mouseClick(w->ui->cloud_worker_help_button, Qt::LeftButton);
  // A list with one title also checks that a click opens one box and no more.
  QCOMPARE(boxes.titles(), QStringList{"What is a Cloud Worker?"});
  QCOMPARE(boxes.texts(), QStringList{HELP_TEXT});
}

// A refill that reaches a chooser whose combo box is gone does nothing.
void TestExp2WorkerNode::refill_after_combo_deleted() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  EventCounter count(*w);
  // A deleted widget takes itself out of its parent, so the page does not delete it a second time.
  delete w->ui->worker_node_combo;
  w->bind_nodes(nodes({"w1@1"}));
  QCOMPARE(count.changed, 0);
  // Asking for the current worker has to cope with the missing box as well, not just the refill.
  QVERIFY(!w->get_current_node());
}

// The connection kind's icon at 32 by 32 and the connection's own description.
void TestExp2WorkerNode::header_row() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  Exp2WorkerNodeMgr mgr(w, region_of("aws"), connection(TVXConn::POSTGRESQL, "Sales db"), Explore2Task{});
  QCOMPARE(w->ui->conn_description_label->text(), QString("Sales db"));
  QCOMPARE(w->ui->conn_img_label->text(), QString());
  const QPixmap pixmap = w->ui->conn_img_label->pixmap();
  QVERIFY(!pixmap.isNull());
  QVERIFY(pixmap.width() <= 32 && pixmap.height() <= 32);
  // One side fills the 32 pixels and the other may be shorter, as with scaling that keeps
  // proportions: 64 by 48 would become 32 by 24.
  QVERIFY(pixmap.width() == 32 || pixmap.height() == 32);
  QVERIFY(manager->list_requests.isEmpty());  // loading waits for initialize
}

// initialize fixes the chooser to the page's worker and loads the region's list, ending with one event.
void TestExp2WorkerNode::initialize_and_fixed_worker() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  manager->nodes = nodes({"w1@1", "w2@2"});
  const RegionPtr region = region_of("aws");
  // The second worker is the fixed one, because the first would also be chosen without any fixing.
  // It is named by uuid, not handed over as an object.
  Exp2WorkerNodeMgr mgr(w, region, connection(TVXConn::POSTGRESQL), Explore2Task{}, manager->nodes[1]->uuid());
  EventCounter count(*w);
  // Before loading there is no list at all, which differs from a loaded list without workers.
  QVERIFY(!mgr.node_list);
  mgr.initialize();
  QCOMPARE(manager->list_requests, QList<RegionPtr>{region});
  QVERIFY(mgr.node_list && mgr.node_list->size() == 2);
  QVERIFY(!w->ui->worker_node_combo->isEnabled());
  QCOMPARE(mgr.get_current_node(), manager->nodes[1]);
  QCOMPARE(count.changed, 1);
  mgr.on_display();  // an AWS region never launches by itself
  QVERIFY(manager->launches.isEmpty());
}

void TestExp2WorkerNode::auto_launch_data() {
  QTest::addColumn<QString>("region");
  // The kind travels through the table as an int; the test casts it back with TVXConn(kind).
  QTest::addColumn<int>("kind");
  QTest::addColumn<QStringList>("workers");
  QTest::addColumn<bool>("launches");
  QTest::addColumn<QString>("subtitle");
  QTest::addColumn<QString>("extension");

  const int pg = int(TVXConn::POSTGRESQL), oracle = int(TVXConn::ORACLE);
  // A connection kind without an extension gets this subtitle and an empty extension; Oracle gets
  // the other one and requests "oracle".
  const QString plain = "You need to be online to connect to PostgreSQL";
  const QString with_oracle = "You need to be online with Oracle capability to connect";
  QTest::newRow("aws, no worker") << "aws" << pg << QStringList{} << false << ""
                                  << "";
  QTest::newRow("aws, extension kind") << "aws" << oracle << QStringList{} << false << ""
                                       << "";
  QTest::newRow("local, no worker") << "local" << pg << QStringList{} << true << plain << "";
  // A stopped worker does not count as active, so the region is treated as if it had none.
  QTest::newRow("local, only stopped") << "local" << pg << QStringList{"w1:off"} << true << plain << "";
  QTest::newRow("local, active") << "local" << pg << QStringList{"w1"} << false << ""
                                 << "";
  // On a local region any active worker will do, whatever its name. The Kubernetes rows below with
  // the same kind need one whose name contains the extension.
  QTest::newRow("local, extension kind, any active") << "local" << oracle << QStringList{"w1"} << false << ""
                                                     << "";
  QTest::newRow("local, extension kind, none") << "local" << oracle << QStringList{} << true << with_oracle << "oracle";
  QTest::newRow("k8s, no worker") << "k8s" << pg << QStringList{} << true << plain << "";
  QTest::newRow("k8s, active") << "k8s" << pg << QStringList{"w1"} << false << ""
                               << "";
  // Running is enough to hold back a launch, although the chooser would not list this worker yet.
  // Otherwise showing the page during a worker's start would launch another.
  QTest::newRow("k8s, active, not ready yet") << "k8s" << pg << QStringList{"w1:wait"} << false << ""
                                              << "";
  QTest::newRow("k8s, extension kind, other workers")
      << "k8s" << oracle << QStringList{"w1", "w2"} << true << with_oracle << "oracle";
  QTest::newRow("k8s, extension kind, name in other case")
      << "k8s" << oracle << QStringList{"w1", "My-ORACLE-1"} << false << ""
      << "";
  QTest::newRow("k8s, extension kind, name first") << "k8s" << oracle << QStringList{"oracle"} << false << ""
                                                   << "";
  // The name fits, but the worker is stopped, so name and state have to hold together.
  QTest::newRow("k8s, extension kind, stopped match")
      << "k8s" << oracle << QStringList{"oracle-1:off"} << true << with_oracle << "oracle";
}

// Showing the page launches on Kubernetes and local-container regions while no suitable worker is active,
// each time it is shown; the list is reloaded before the launch.
void TestExp2WorkerNode::auto_launch() {
  QFETCH(QString, region);
  QFETCH(int, kind);
  QFETCH(QStringList, workers);
  QFETCH(bool, launches);
  QFETCH(QString, subtitle);
  QFETCH(QString, extension);

  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  manager->nodes = nodes(workers);
  const RegionPtr r = region_of(region);
  Exp2WorkerNodeMgr mgr(w, r, connection(TVXConn(kind)), Explore2Task{});
  mgr.initialize();
  // Attached after initialize, whose change event therefore does not count.
  EventCounter count(*w);
  mgr.on_display();
  mgr.on_display();
  QCOMPARE(manager->launches.size(), launches ? 2 : 0);
  // One request from initialize and one before each of the two launches make 3. Without a launch
  // the already loaded list decides, so it stays at 1 and no refill is reported either.
  QCOMPARE(manager->list_requests.size(), launches ? 3 : 1);
  QCOMPARE(count.changed, launches ? 2 : 0);
  for (const auto& l : manager->launches) {
    QCOMPARE(l.region, r);
    QCOMPARE(l.subtitle, subtitle);
    QCOMPARE(l.extension_requested, extension);
  }
}

void TestExp2WorkerNode::preselection_by_region_data() {
  QTest::addColumn<QString>("region");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("current");
  // Oracle-2 is second in the list, so it can be chosen by its name but not by the rule of the
  // first ready worker.
  QTest::newRow("k8s, extension kind") << "k8s" << int(TVXConn::ORACLE) << "Oracle-2";
  QTest::newRow("k8s, plain kind") << "k8s" << int(TVXConn::POSTGRESQL) << "w1";
  QTest::newRow("local, extension kind") << "local" << int(TVXConn::ORACLE) << "w1";
}

// Only a Kubernetes region prefers a worker named after the connection's extension.
void TestExp2WorkerNode::preselection_by_region() {
  QFETCH(QString, region);
  QFETCH(int, kind);
  QFETCH(QString, current);
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  manager->nodes = nodes({"w1@1", "Oracle-2@2"});
  Exp2WorkerNodeMgr mgr(w, region_of(region), connection(TVXConn(kind)), Explore2Task{});
  mgr.initialize();
  QVERIFY(mgr.get_current_node());
  QCOMPARE(mgr.get_current_node()->name(), current);
}

// "Start New Worker" opens the region's launch without subtitle; "Reload Workers" refreshes the region and says
// so in the status bar; nothing is refilled until the list changes.
void TestExp2WorkerNode::chooser_requests() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  manager->nodes = nodes({"w1@1"});
  const RegionPtr r = region_of("aws");
  // An Oracle connection makes the empty subtitle and extension below telling: a launch by
  // on_display would have filled both for this kind on a Kubernetes region.
  Exp2WorkerNodeMgr mgr(w, r, connection(TVXConn::ORACLE), Explore2Task{});
  mgr.initialize();
  QComboBox* combo = w->ui->worker_node_combo;

  // With one worker the entries are Please select, w1, Start New Worker and Reload Workers, so 2
  // launches and 3 reloads.
  combo->setCurrentIndex(2);
  QCOMPARE(manager->launches.size(), 1);
  QCOMPARE(manager->launches[0].region, r);
  QCOMPARE(manager->launches[0].subtitle, QString());
  QCOMPARE(manager->launches[0].extension_requested, QString());
  QVERIFY(!mgr.get_current_node());

  combo->setCurrentIndex(3);
  QCOMPARE(manager->refreshes, QList<RegionPtr>{r});
  QCOMPARE(bar->messages,
           QStringList{"Reloading current Cloud Workers, please wait a few seconds and select the new Active Cloud "
                       "Worker."});
  QCOMPARE(combo->currentText(), QString("Reload Workers"));
  // The one request is that of initialize; neither pick loaded the list again.
  QCOMPARE(manager->list_requests.size(), 1);
  QCOMPARE(manager->launches.size(), 1);
}

// A change of any region's workers refills the chooser from the page's own region; after un_register_events
// neither changes nor picks reach the manager, and a manager gone before its page leaves nothing connected.
void TestExp2WorkerNode::change_events_and_unregister() {
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  const RegionPtr r = region_of("aws");
  // Held by pointer so that the manager can end before its page does.
  auto mgr = std::make_unique<Exp2WorkerNodeMgr>(w, r, connection(TVXConn::POSTGRESQL), Explore2Task{});
  EventCounter count(*w);

  manager->nodes = nodes({"w1@1"});
  // The manager listens from its construction on. The event names the local region, but the list
  // is requested for r.
  manager->events.on_cloud_nodes_changed(region_of("local"));  // before initialize, another region
  QCOMPARE(manager->list_requests, QList<RegionPtr>{r});
  QCOMPARE(count.changed, 1);
  QCOMPARE(mgr->get_current_node(), manager->nodes[0]);

  mgr->un_register_events();
  manager->events.on_cloud_nodes_changed(r);
  // The chooser goes on firing its own events, which is why launch and reload are counted below
  // while the manager records nothing.
  w->ui->worker_node_combo->setCurrentIndex(2);
  w->ui->worker_node_combo->setCurrentIndex(3);
  QCOMPARE(manager->list_requests.size(), 1);
  QVERIFY(manager->launches.isEmpty());
  QVERIFY(manager->refreshes.isEmpty());
  QCOMPARE(count.launch, 1);
  QCOMPARE(count.reload, 1);
  // The box now stands on "Reload Workers", which holds no worker. The question itself still works
  // after un_register_events.
  QCOMPARE(mgr->get_current_node(), nullptr);

  auto again = std::make_unique<Exp2WorkerNodeMgr>(w, r, connection(TVXConn::POSTGRESQL), Explore2Task{});
  // Destroyed without un_register_events, while the page and the chooser live on. The event and
  // the pick below would reach a dead object if a connection were left.
  again.reset();
  manager->events.on_cloud_nodes_changed(r);
  // The box stood on index 3, so this is a real change and does fire the launch event.
  w->ui->worker_node_combo->setCurrentIndex(2);
  QCOMPARE(manager->list_requests.size(), 1);
  QVERIFY(manager->launches.isEmpty());
}

void TestExp2WorkerNode::needs_the_cloud_worker_manager() {
  CloudAppManagerFactory::set_singleton(nullptr);
  QWidget page;
  auto* w = new Exp2WorkerNodeWidget(&page);
  bool thrown = false;
  try {
    Exp2WorkerNodeMgr mgr(w, region_of("aws"), connection(TVXConn::POSTGRESQL), Explore2Task{});
  } catch (const std::exception& e) {
    // The text is checked too, so an exception for another reason does not pass.
    thrown = QString::fromUtf8(e.what()).contains("Cloud App manager is None");
  }
  // Put back before the check, because a failing QVERIFY returns at once and would leave the
  // factory empty for whatever runs afterwards.
  CloudAppManagerFactory::set_singleton(manager);
  QVERIFY(thrown);
}

// Supplies main with the application object that widgets need. The .moc file has to be included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestExp2WorkerNode)
#include "tst_exp2_worker_node.moc"
