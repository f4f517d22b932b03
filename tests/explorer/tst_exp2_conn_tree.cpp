// The explorer's connection tree: folders made from connection keys, what the task lets through, the
// "New Worker" rows, and the widget that shows the tree, keeps its selection across rebinds and reports
// clicks and context-menu requests.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_conn_tree_widget_mgr.h"
#include "explorer/exp2_defined_connection_conn_tree_element_converter.h"
#include "foundation/icon_manager.h"
#include "models/explore_conn_tree_model.h"
#include "models/explore_conn_tree_node.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"

using namespace tavrixcore;
using ElementPtr = ExploreConnTreeElement::Ptr;
using ConnPtr = std::shared_ptr<DefinedConnection>;
using T = ExploreConnTreeElementType;

namespace {

// The defaults describe a writable, ready connection without a worker. A test names only what
// differs, for example {.can_write = false}.
struct ConnSpec {
  bool can_write = true;
  bool worker = false;
  bool ready = true;
};

// The connection only points to its region; placing it in a branch is left to the converter or the
// group it is given to.
ConnPtr make_conn(const QString& key, const std::shared_ptr<CloudRegion>& region, ConnSpec spec = {}) {
  auto c = std::make_shared<DefinedConnection>();
  // The counter runs through the whole process, so identifiers stay distinct across tests and a
  // connection's number depends on which tests ran before. The first is conn-0001.
  static int counter = 0;
  c->uuid = QStringLiteral("conn-%1").arg(++counter, 4, 10, QLatin1Char('0'));
  c->key = key;
  // Takes the part after the last slash: "a/b/c" gives "c", and "x/" gives an empty name.
  c->name = key.section('/', -1);
  c->region = region;
  // The configuration decides the kind under which the connection is filtered, so every connection
  // made here counts as S3.
  c->conn_conf = std::make_shared<S3ConnConf>();
  c->can_write = spec.can_write;
  c->is_worker_node = spec.worker;
  c->ready = spec.ready;
  if (spec.worker) c->node_instance_id = QStringLiteral("i-0abc");
  return c;
}

// The long name is also what the tree shows; the lower-case form only serves as the first
// constructor argument, as in "east" for "East".
std::shared_ptr<CloudRegion> aws(const QString& long_name) {
  return std::make_shared<AWSRegion>(long_name.toLower(), long_name);
}

// The tree as text: a leaf connection "name" (quoted, so an empty name shows), a folder name/, "New Worker"
// as +, a region by its plain name; children in brackets.
QString shape(const ElementPtr& e) {
  // Works depth first: the element's own text comes first, then its children in list order, each
  // written by the same function. A region R holding folder a with connection x becomes
  // R(a/("x")).
  QString s;
  switch (e->element_type) {
    case T::DIRECTORY:
      s = e->name + '/';
      break;
    case T::LAUNCH_NEW:
      s = "+";
      break;
    case T::REGION:
      s = e->name;
      break;
    default:
      s = '"' + e->name + '"';
  }
  // Brackets follow any element that has children, connections included, which is how
  // "sales"("q1") can arise. An element without children gets none.
  if (!e->sub_elements.isEmpty()) {
    QStringList subs;
    for (const ElementPtr& sub : e->sub_elements) subs << shape(sub);
    s += '(' + subs.join(',') + ')';
  }
  return s;
}

// Roots are separated by a space and children by a comma. An empty list gives an empty string.
QString shape(const QList<ElementPtr>& roots) {
  QStringList out;
  for (const ElementPtr& r : roots) out << shape(r);
  return out.join(' ');
}

// Null until the first bind, because the view then has no model to cast. Callers that dereference
// the result need a bound tree.
ExploreConnTreeModel* model_of(Exp2ConnTreeWidget& w) {
  return qobject_cast<ExploreConnTreeModel*>(w.conn_tree_view->model());
}

// The tree the widget shows now, read through its model.
QString shown(Exp2ConnTreeWidget& w) {
  // The marker text keeps a widget without a model distinct from one whose model is empty, which
  // reads as an empty string.
  auto* m = model_of(w);
  return m ? shape(m->root_elements) : QStringLiteral("<no model>");
}

// The cast gives null for a node of another type, and the function then returns a null element
// instead of failing.
ElementPtr element_at(const QModelIndex& index) {
  auto* node = dynamic_cast<ExploreConnTreeNode*>(TreeModel::get_node(index));
  return node ? node->element_ptr() : nullptr;
}

// The element of the one selected row, or null.
ElementPtr selected(Exp2ConnTreeWidget& w) {
  // The view has a selection model only once a model is set, so this needs a bound widget. Two or
  // more selected entries give null just as none does, and a selection that grew by mistake
  // therefore fails the tests.
  const QModelIndexList rows = w.conn_tree_view->selectionModel()->selectedIndexes();
  return rows.size() == 1 ? element_at(rows.first()) : nullptr;
}

// An unknown identifier gives an invalid index. Indexes belong to the model they came from, so
// they must be looked up again after a rebind.
QModelIndex index_of(Exp2ConnTreeWidget& w, const QString& uuid) {
  const auto found = model_of(w)->find_by_uuid(uuid);
  return found ? *found : QModelIndex();
}

// visualRect is in viewport coordinates, so the click goes to the viewport. The row must not lie
// under a collapsed parent, where its rectangle would be empty.
void click(Exp2ConnTreeWidget& w, const QModelIndex& index) {
  QTest::mouseClick(w.conn_tree_view->viewport(), Qt::LeftButton, {}, w.conn_tree_view->visualRect(index).center());
}

// sendEvent delivers the event before it returns, so a test can check the outcome straight away.
// The event carries the same point twice, in viewport and in global coordinates.
void context_menu_at(Exp2ConnTreeWidget& w, const QPoint& pos) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w.conn_tree_view->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(w.conn_tree_view->viewport(), &event);
}

}  // namespace

// The tests build their trees in two ways: some convert connections and bind the result to the
// widget themselves, others let the manager do both from groups and a task.
class TestExp2ConnTree : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  // Qt Test calls this once before the first test function, wherever it is declared, so the icons
  // are reset before any tree is built.
  void initTestCase() { icons_glbl().reset_icons(); }
  void keys_make_folders_data();
  void keys_make_folders();
  void flat_groups_keep_whole_keys();
  void leaves_carry_connection_identity();
  void filtering_data();
  void filtering();
  void new_worker_rules_data();
  void new_worker_rules();
  void groups_bind_once_in_order();
  void failed_conversion_keeps_tree();
  void widget_construction();
  void mark_before_first_bind_does_nothing();
  void reselection_after_rebind_data();
  void reselection_after_rebind();
  void rebind_expands_and_clears_current();
  void clicks_and_context_menus();
  void unknown_uuid_keeps_selection();
};

void TestExp2ConnTree::keys_make_folders_data() {
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("expected");
  // The outer R"( and )" are raw string syntax; the expected text of this row is R(a/("x","y")),
  // where the inner R is the region's name.
  QTest::newRow("shared folder") << QStringList{"a/x", "a/y"} << R"(R(a/("x","y")))";
  QTest::newRow("nested") << QStringList{"a/b/c"} << R"(R(a/(b/("c"))))";
  // The key is cut at every slash and empty parts are kept, so "/x" gives a folder with an empty
  // name, printed as a lone slash, holding x.
  QTest::newRow("leading slash") << QStringList{"/x"} << R"(R(/("x")))";
  // Here the empty part comes last, so the folder x holds a connection whose name is empty.
  QTest::newRow("trailing slash") << QStringList{"x/"} << R"(R(x/("")))";
  QTest::newRow("double slash") << QStringList{"a//b"} << R"(R(a/(/("b"))))";
  // The connection "sales" already stands at that level when "sales/q1" arrives, so it takes the
  // role of the folder and q1 goes below it.
  QTest::newRow("connection then under it") << QStringList{"sales", "sales/q1"} << R"(R("sales"("q1")))";
  // In the opposite order the folder is made first and the connection is added beside it. The
  // order of the input therefore changes the shape of the tree, not just the order of its rows.
  QTest::newRow("under it then connection") << QStringList{"sales/q1", "sales"} << R"(R(sales/("q1"),"sales"))";
  QTest::newRow("order of first appearance") << QStringList{"z", "m/1", "a", "m/2"} << R"(R("z",m/("1","2"),"a"))";
  // Keys need not be unique: both connections get a row of their own, and nothing is merged.
  QTest::newRow("same key twice") << QStringList{"d/k", "d/k"} << R"(R(d/("k","k")))";
  QTest::newRow("letter case differs") << QStringList{"A/x", "a/y"} << R"(R(A/("x"),a/("y")))";
  QTest::newRow("no connections") << QStringList{} << "R";
}

void TestExp2ConnTree::keys_make_folders() {
  QFETCH(QStringList, keys);
  QFETCH(QString, expected);
  const auto region = aws("R");
  QList<ConnPtr> conns;
  for (const QString& k : keys) conns << make_conn(k, region);
  const Exp2DefinedConnectionConnTreeElementConverter converter;
  // By default the converter makes the region branch and leaves out the "New Worker" row.
  QCOMPARE(shape(converter.convert(conns, region)), expected);
  // With the last flag set, the launch row becomes the region's first child. The expected text is
  // derived by inserting "+," after the two characters "R(", so R(a/("x","y")) becomes
  // R(+,a/("x","y")). A region with no children has no brackets to insert into and is written out
  // as R(+).
  QCOMPARE(shape(converter.convert(conns, region, true, true)),
           expected.size() == 1 ? QString("R(+)") : QString(expected).insert(2, "+,"));
}

void TestExp2ConnTree::flat_groups_keep_whole_keys() {
  const auto region = aws("R");
  const Exp2DefinedConnectionConnTreeElementConverter converter;
  // With the first flag false there is neither a region branch nor a folder, and the launch row is
  // left out although its flag is set. Rows then show the whole key "a/b", not the connection's
  // short name "b".
  const QList<ElementPtr> flat =
      converter.convert({make_conn("a/b", region), make_conn("c", region)}, region, false, true);
  QCOMPARE(shape(flat), QString(R"("a/b" "c")"));
}

void TestExp2ConnTree::leaves_carry_connection_identity() {
  const auto region = aws("R");
  // The two share key and folder, so the uuid is the only thing that tells them apart.
  const ConnPtr one = make_conn("f/k", region), two = make_conn("f/k", region);
  const Exp2DefinedConnectionConnTreeElementConverter converter;
  const QList<ElementPtr> first = converter.convert({one, two}, region, true, true);
  const ElementPtr r = first.first();
  QCOMPARE(r->uuid, region->uuid);
  QCOMPARE(r->element_type, T::REGION);
  // Index 0 is the launch row, so the folder comes second. The later conversion without launch
  // rows has it first.
  const ElementPtr folder = r->sub_elements.at(1);
  QCOMPARE(folder->region, region);
  QCOMPARE(folder->sub_elements.at(0)->uuid, one->uuid);
  QCOMPARE(folder->sub_elements.at(1)->uuid, two->uuid);
  // Folders are made anew, with a new identity, on every conversion.
  const ElementPtr again = converter.convert({one, two}, region).first()->sub_elements.first();
  QVERIFY(!folder->uuid.isEmpty());
  // Since a folder's uuid does not survive a conversion, nothing that must last across a rebind
  // may be stored by it.
  QVERIFY(again->uuid != folder->uuid);
}

// Which connections of a group reach the tree, per mode and allowed kinds.
void TestExp2ConnTree::filtering_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<int>("allowed");  // -1: any kind, 0: an empty list, 1: S3 only, 2: Postgres only
  QTest::addColumn<QString>("expected");
  QTest::newRow("load, any kind") << Explore2Mode::LOAD << -1 << R"(R(+,"m","w","ro"))";
  QTest::newRow("save drops read-only") << Explore2Mode::SAVE << -1 << R"(R("m","w"))";
  QTest::newRow("select path keeps read-only") << Explore2Mode::SELECT_PATH << -1 << R"(R("m","w","ro"))";
  // A list that is set but empty differs from no list at all: it shuts out every data connection,
  // while the model stays because it is allowed separately.
  QTest::newRow("empty kinds list") << Explore2Mode::LOAD << 0 << R"(R(+,"m"))";
  QTest::newRow("save, empty list") << Explore2Mode::SAVE << 0 << R"(R("m"))";
  QTest::newRow("kind listed") << Explore2Mode::SAVE << 1 << R"(R("m","w"))";
  // The connections made here are S3, so a list naming only Postgres removes w and ro in any mode.
  // The model is not judged by that list.
  QTest::newRow("kind not listed") << Explore2Mode::LOAD << 2 << R"(R(+,"m"))";
}

void TestExp2ConnTree::filtering() {
  QFETCH(Explore2Mode, mode);
  QFETCH(int, allowed);
  QFETCH(QString, expected);
  const auto region = aws("R");
  Exp2DefinedConnectionGroup group(region);
  // The model connection has no configuration, so the filter has to recognise it before it asks
  // for a connection kind.
  auto model = std::make_shared<ModelsConnection>();
  model->uuid = "model-1";
  model->key = "m";
  model->region = region;
  model->conn_conf = nullptr;  // judged by models_allowed, not by kind
  model->can_write = true;
  // The group keeps a list for each kind of tree: this update and the next one use different
  // kinds, and the connections of both reach the result.
  group.update_connections({model}, Exp2Tree::MODEL);
  group.update_connections({make_conn("w", region), make_conn("ro", region, {.can_write = false})},
                           Exp2Tree::DATA_CONNECTION);
  Explore2Task task{.mode = mode, .models_allowed = true};
  // Without this assignment allowed_conn_types stays unset, which is the -1 case and means no
  // restriction by kind.
  if (allowed == 0) task.allowed_conn_types = QList<TVXConn>{};
  if (allowed == 1) task.allowed_conn_types = QList<TVXConn>{TVXConn::S3};
  if (allowed == 2) task.allowed_conn_types = QList<TVXConn>{TVXConn::POSTGRESQL};
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  Exp2ConnTreeWidgetMgr mgr(&widget, task);
  mgr.show({group});
  QCOMPARE(shown(widget), expected);
}

// "New Worker" only in load mode, and never in the local container region once it has a worker connection,
// even one the task filters out.
void TestExp2ConnTree::new_worker_rules_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("local_container");
  QTest::addColumn<int>("worker_conn");  // 0: none, 1: a ready worker connection, 2: one filtered out
  QTest::addColumn<bool>("offered");
  QTest::newRow("load, cloud region") << Explore2Mode::LOAD << false << 0 << true;
  QTest::newRow("load, cloud region with worker") << Explore2Mode::LOAD << false << 1 << true;
  QTest::newRow("load, local container") << Explore2Mode::LOAD << true << 0 << true;
  // In a cloud region a worker connection makes no difference to the offer; in the local container
  // region its presence withdraws the row.
  QTest::newRow("load, local container with worker") << Explore2Mode::LOAD << true << 1 << false;
  QTest::newRow("load, local container, worker filtered out") << Explore2Mode::LOAD << true << 2 << false;
  QTest::newRow("save, cloud region") << Explore2Mode::SAVE << false << 0 << false;
  QTest::newRow("select path, cloud region") << Explore2Mode::SELECT_PATH << false << 0 << false;
  QTest::newRow("select model, local container") << Explore2Mode::SELECT_MODEL << true << 0 << false;
}

void TestExp2ConnTree::new_worker_rules() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, local_container);
  QFETCH(int, worker_conn);
  QFETCH(bool, offered);
  const std::shared_ptr<CloudRegion> region =
      local_container ? std::shared_ptr<CloudRegion>(std::make_shared<LocalContainerRegion>()) : aws("R");
  Exp2DefinedConnectionGroup group(region);
  // The plain connection gives the branch at least one child in every case, so first() below has
  // an element to return.
  QList<ConnPtr> files{make_conn("plain", region)};
  // The values 1 and 2 both add a worker connection; with 2 it is read-only.
  if (worker_conn) files << make_conn("wk", region, {.can_write = worker_conn == 1, .worker = true});
  group.update_connections(files, Exp2Tree::WN_FILE);
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  Exp2ConnTreeWidgetMgr mgr(&widget, Explore2Task{.mode = mode});
  mgr.show({group});
  // value(0) yields a null pointer for an empty list where at(0) would assert, so the next check
  // can report the failure.
  const ElementPtr branch = model_of(widget)->root_elements.value(0);
  QVERIFY(branch);
  QVERIFY(!branch->sub_elements.isEmpty());
  QCOMPARE(branch->sub_elements.first()->element_type == T::LAUNCH_NEW, offered);
  int launch_rows = 0;
  // Each comparison adds 0 or 1. Together with the check of the first child this shows that the
  // row is offered once and at the top, or not at all.
  for (const ElementPtr& e : branch->sub_elements) launch_rows += e->element_type == T::LAUNCH_NEW;
  QCOMPARE(launch_rows, offered ? 1 : 0);
}

void TestExp2ConnTree::groups_bind_once_in_order() {
  const auto east = aws("East"), west = aws("West");
  // The second argument turns off the region branch for this group, so its connections become
  // roots of the tree under their whole keys.
  Exp2DefinedConnectionGroup local(aws("Local"), false), g_east(east), g_west(west);
  local.update_connections({make_conn("my/files", local.region)}, Exp2Tree::LOCAL_FILE);
  g_east.update_connections({make_conn("k", east)}, Exp2Tree::DATA_CONNECTION);
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  Exp2ConnTreeWidgetMgr mgr(&widget, Explore2Task{.mode = Explore2Mode::SAVE});
  // All groups go into one call and appear in the order given. West has no connections and still
  // gets its branch.
  mgr.show({local, g_east, g_west});
  QCOMPARE(shown(widget), QString(R"("my/files" East("k") West)"));
  auto* first = model_of(widget);
  // An empty list of groups is bound like any other: it brings a new model without rows instead of
  // leaving the old tree on screen.
  mgr.show({});
  QCOMPARE(shown(widget), QString());
  QVERIFY(model_of(widget) != first);
  QCOMPARE(model_of(widget)->rowCount(), 0);
}

// A group whose branch cannot be made (no region) fails before anything is bound.
void TestExp2ConnTree::failed_conversion_keeps_tree() {
  const auto region = aws("R");
  Exp2DefinedConnectionGroup good(region), broken(nullptr);
  good.update_connections({make_conn("k", region)}, Exp2Tree::DATA_CONNECTION);
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  Exp2ConnTreeWidgetMgr mgr(&widget, Explore2Task{.mode = Explore2Mode::SAVE});
  mgr.show({good});
  auto* before = model_of(widget);
  // The good group stands first, so its branch could have been shown before the broken one throws.
  // The unchanged model pointer shows that all groups are converted before the widget is touched.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, mgr.show({good, broken}));
  QCOMPARE(model_of(widget), before);
  QCOMPARE(shown(widget), QString(R"(R("k"))"));
}

void TestExp2ConnTree::widget_construction() {
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  QCOMPARE(widget.parentWidget(), &pane);
  QCOMPARE(widget.objectName(), QString("explorer_conn_tree_widget"));
  QCOMPARE(widget.conn_tree_view->objectName(), QString("conn_tree_view"));
  QCOMPARE(widget.findChild<TVXTreeView*>("conn_tree_view"), widget.conn_tree_view);
  QCOMPARE(widget.layout()->count(), 1);
  QCOMPARE(widget.layout()->itemAt(0)->widget(), widget.conn_tree_view);
  QCOMPARE(widget.conn_tree_view->contextMenuPolicy(), Qt::CustomContextMenu);
  QCOMPARE(widget.conn_tree_view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(widget.conn_tree_view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QVERIFY(!widget.conn_tree_view->isHeaderHidden());
  // The view has no model until the first bind, and current_region must cope with that by
  // returning null.
  QVERIFY(!widget.conn_tree_view->model());
  QVERIFY(!widget.current_region());

  // Binding an empty list still creates a model, so the header text is available even when there
  // are no rows.
  widget.bind_conn_tree({});
  QCOMPARE(model_of(widget)->rowCount(), 0);
  QCOMPARE(model_of(widget)->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Connections"));
  QVERIFY(widget.conn_tree_view->selectionModel()->selectedIndexes().isEmpty());
}

void TestExp2ConnTree::mark_before_first_bind_does_nothing() {
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  // When this test runs by itself, the connection made below gets this very uuid. The later check
  // then shows that an early mark is dropped and not kept for the first bind.
  widget.mark_as_selected("conn-0001");
  widget.mark_as_selected(QString());
  QVERIFY(!widget.conn_tree_view->model());
  // The first bind after it selects nothing.
  const auto region = aws("R");
  widget.bind_conn_tree(Exp2DefinedConnectionConnTreeElementConverter().convert({make_conn("k", region)}, region));
  QVERIFY(!selected(widget));
}

// What is selected after a rebind, by the kind of row that was selected before.
void TestExp2ConnTree::reselection_after_rebind_data() {
  QTest::addColumn<QString>("before");  // the row selected before the rebind
  QTest::addColumn<QString>("after");   // the row selected after it, or "" for none
  QTest::newRow("connection moved to another folder and region") << "leaf"
                                                                 << "leaf";
  QTest::newRow("region") << "region"
                          << "region";
  // A folder gets a new uuid on each conversion, so there is nothing to find it by afterwards and
  // the selection is lost.
  QTest::newRow("folder") << "folder"
                          << "";
  // The second region is used so that restoring the first launch row found in the tree would be
  // noticed.
  QTest::newRow("new worker of the second region") << "launch"
                                                   << "launch";
  QTest::newRow("nothing") << ""
                           << "";
}

void TestExp2ConnTree::reselection_after_rebind() {
  QFETCH(QString, before);
  QFETCH(QString, after);
  const auto east = aws("East"), west = aws("West");
  // Made with East as its region, yet first converted under West: the branch follows the region
  // given to convert, not the connection's own field.
  const ConnPtr moving = make_conn("old/k", east);
  const ConnPtr other = make_conn("old/j", east);
  const Exp2DefinedConnectionConnTreeElementConverter conv;
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  // Each conversion returns a list with one region branch. Joined, they put East at root 0 and
  // West at root 1.
  widget.bind_conn_tree(conv.convert({other}, east, true, true) + conv.convert({moving}, west, true, true));

  const ElementPtr west_branch = model_of(widget)->root_elements.at(1);
  // The identifiers are read before the rebind. Inside West the launch row is child 0 and the
  // folder child 1.
  QMap<QString, QString> uuid_of{{"leaf", moving->uuid},
                                 {"region", west->uuid},
                                 {"folder", west_branch->sub_elements.at(1)->uuid},
                                 {"launch", west_branch->sub_elements.at(0)->uuid}};
  if (!before.isEmpty()) widget.mark_as_selected(uuid_of[before]);
  // Confirms the starting point, so that a mark that failed cannot pass as a selection lost in the
  // rebind. An empty string stands for no selection.
  QCOMPARE(selected(widget) ? selected(widget)->uuid : QString(), before.isEmpty() ? QString() : uuid_of[before]);

  // The connection now lives in the first region, under another folder.
  moving->key = "new/deeper/k";
  moving->region = east;
  // West is converted with no connections, which leaves the branch with only its launch row, so
  // both the region and that row can still be found.
  widget.bind_conn_tree(conv.convert({other, moving}, east, true, true) + conv.convert({}, west, true, true));
  const ElementPtr now = selected(widget);
  if (after.isEmpty()) {
    QVERIFY(!now);
    return;
  }
  QVERIFY(now);
  if (after == "leaf") {
    QCOMPARE(now->uuid, moving->uuid);
    QCOMPARE(now->region, east);
  } else if (after == "region") {
    QCOMPARE(now->uuid, west->uuid);
  } else {
    // The launch row is recognised by its type and region, and its uuid is not compared, so this
    // test does not require that uuid to stay the same.
    QCOMPARE(now->element_type, T::LAUNCH_NEW);
    QCOMPARE(now->region, west);
  }
}

void TestExp2ConnTree::rebind_expands_and_clears_current() {
  const auto region = aws("R");
  const ConnPtr conn = make_conn("a/b/k", region);
  const Exp2DefinedConnectionConnTreeElementConverter conv;
  QWidget pane;
  pane.resize(300, 400);
  Exp2ConnTreeWidget widget(&pane);
  // The pane has no layout, so the widget has to be sized separately for its rows to be visible
  // and clickable.
  widget.resize(300, 400);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  widget.bind_conn_tree(conv.convert({conn}, region));
  const QModelIndex leaf = index_of(widget, conn->uuid);
  QVERIFY(leaf.isValid());
  // The leaf is three levels below the root: region, folder a, folder b. Both folders must be open
  // without any call to expand from outside.
  QVERIFY(widget.conn_tree_view->isExpanded(leaf.parent()));
  QVERIFY(widget.conn_tree_view->isExpanded(leaf.parent().parent()));

  click(widget, leaf);
  // A click makes the row current as well as selected, and current_region reads the current row.
  QCOMPARE(widget.current_region(), region);
  // Closes folder a, so the check after the rebind can tell that the new tree is expanded again
  // and does not inherit the collapsed state.
  widget.conn_tree_view->collapse(leaf.parent().parent());

  widget.bind_conn_tree(conv.convert({conn}, region));
  // The earlier index refers to the replaced model and must not be used any more, so the leaf is
  // looked up again by its uuid.
  const QModelIndex again = index_of(widget, conn->uuid);
  QVERIFY(widget.conn_tree_view->isExpanded(again.parent().parent()));
  QCOMPARE(selected(widget)->uuid, conn->uuid);
  QVERIFY(!widget.current_region());  // shown selected, but no current row yet
  QVERIFY(!widget.conn_tree_view->currentIndex().isValid());
}

void TestExp2ConnTree::clicks_and_context_menus() {
  const auto region = aws("R");
  const ConnPtr ready = make_conn("ok", region, {.worker = true});
  // A connection that is not ready is shown as a disabled row, which is what separates the two
  // rows in the steps below.
  const ConnPtr busy = make_conn("busy", region, {.worker = true, .ready = false});
  QWidget pane;
  pane.resize(300, 400);
  Exp2ConnTreeWidget widget(&pane);
  widget.resize(300, 400);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  widget.bind_conn_tree(Exp2DefinedConnectionConnTreeElementConverter().convert({ready, busy}, region));

  QList<ElementPtr> clicked, right_clicked;
  // Only the handle of the click handler is kept, because that is the handler removed at the end
  // of the test.
  const auto connection =
      widget.events->connect_conn_tree_item_clicked(nullptr, [&](const ElementPtr& e) { clicked << e; });
  widget.events->connect_conn_tree_item_right_clicked(nullptr, [&](const ElementPtr& e) { right_clicked << e; });

  click(widget, index_of(widget, ready->uuid));
  QCOMPARE(clicked.size(), 1);
  QCOMPARE(clicked.first()->uuid, ready->uuid);
  click(widget, index_of(widget, busy->uuid));  // disabled: no click
  QCOMPARE(clicked.size(), 1);

  const QRect busy_rect = widget.conn_tree_view->visualRect(index_of(widget, busy->uuid));
  // A disabled row takes no clicks but still reports its context menu, so handlers of that event
  // must expect connections that are not ready.
  context_menu_at(widget, busy_rect.center());
  QCOMPARE(right_clicked.size(), 1);
  QCOMPARE(right_clicked.first()->uuid, busy->uuid);
  // The busy row is the last one, so a point 100 pixels under it belongs to no row, and the
  // request is dropped instead of being reported with a null element.
  context_menu_at(widget, QPoint(busy_rect.center().x(), busy_rect.bottom() + 100));  // below the last row
  QCOMPARE(right_clicked.size(), 1);

  widget.events->disconnect_conn_tree_item_clicked(connection);
  // Disconnecting the same handle a second time must have no effect, so callers need not remember
  // whether they have done it.
  widget.events->disconnect_conn_tree_item_clicked(connection);
  // Clicks the ready row, which did report before, so the unchanged count is due to the disconnect
  // and not to a disabled row.
  click(widget, index_of(widget, ready->uuid));
  QCOMPARE(clicked.size(), 1);
}

void TestExp2ConnTree::unknown_uuid_keeps_selection() {
  const auto region = aws("R");
  const ConnPtr a = make_conn("a", region), b = make_conn("b", region);
  QWidget pane;
  Exp2ConnTreeWidget widget(&pane);
  widget.bind_conn_tree(Exp2DefinedConnectionConnTreeElementConverter().convert({a, b}, region));
  widget.mark_as_selected(a->uuid);
  // Neither an unknown nor an empty uuid clears the selection; mark_as_selected therefore cannot
  // be used to deselect.
  widget.mark_as_selected("no-such-connection");
  widget.mark_as_selected(QString());
  QCOMPARE(selected(widget)->uuid, a->uuid);
  widget.mark_as_selected(b->uuid);  // replaces, one row at a time
  // If the first row had stayed selected beside the second, the helper would return null here.
  QCOMPARE(selected(widget)->uuid, b->uuid);
  // Marking selects a row without making it current, so current_region does not follow a selection
  // made from code.
  QVERIFY(!widget.conn_tree_view->currentIndex().isValid());
}

QTEST_MAIN(TestExp2ConnTree)
#include "tst_exp2_conn_tree.moc"
