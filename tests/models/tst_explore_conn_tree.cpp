/*
 * Checks how connection records become elements of the explorer tree and how the model and view
 * then present them. make_conn builds a record, E::create_from_defined_connection turns it into an
 * element, and ExploreConnTreeModel wraps a list of root elements in nodes reached through
 * QModelIndex. The data-driven test covers the choice of type, icon and disabled state, while the
 * later ones cover identifiers, roles, headers and real mouse clicks. The tests share the global
 * icon store, which initTestCase resets before the first of them runs. Icons are compared by cache
 * key, since QIcon has no equality operator.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "models/explore_conn_tree_model.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using E = ExploreConnTreeElement;
using T = ExploreConnTreeElementType;

namespace {
// Builds a record of the class that kind names. A kind without a class of its own, such as
// "plain", falls through to the base DefinedConnection, so the pointer is never null on return.
std::shared_ptr<DefinedConnection> make_conn(const QString& kind, bool with_conf, bool worker, bool ready,
                                             std::shared_ptr<CloudRegion> region) {
  std::shared_ptr<DefinedConnection> c;
  if (kind == "model") c = std::make_shared<ModelsConnection>();
  if (kind == "workflow") c = std::make_shared<WorkflowsConnection>();
  if (kind == "experiment") c = std::make_shared<ExperimentConnection>();
  if (kind == "local") c = std::make_shared<LocalFileConnection>();
  if (!c) c = std::make_shared<DefinedConnection>();
  if (with_conf) {
    // Both arms are converted to ConnConfPtr because a conditional expression needs one common
    // type, and the two shared pointers are unrelated classes to the compiler.
    c->conn_conf = kind == "local" ? ConnConfPtr(std::make_shared<LocalFileConnConf>())
                                   : ConnConfPtr(std::make_shared<S3ConnConf>());
  } else {
    // Set to null explicitly, so the rows without a configuration do not depend on what the
    // constructor left there.
    c->conn_conf = nullptr;
  }
  // The counter lives across calls and keeps identifiers distinct within one run: a first call
  // with "model" gives "model-1", a second with "plain" gives "plain-2". Tests should therefore
  // read conn->uuid instead of expecting a fixed text.
  static int counter = 0;
  c->uuid = QStringLiteral("%1-%2").arg(kind).arg(++counter);
  c->region = std::move(region);
  c->is_worker_node = worker;
  c->ready = ready;
  // A worker record needs an instance identifier, otherwise the element factory throws. Other
  // records keep the field as constructed.
  if (worker) c->node_instance_id = QStringLiteral("i-123");
  return c;
}
// Copies of one QIcon share a cache key, so equal keys mean the same icon. An absent icon maps to
// -1, which sets it apart from a null QIcon, whose key is 0.
qint64 key_of(const std::optional<QIcon>& i) { return i ? i->cacheKey() : -1; }
}  // namespace

class TestExploreConnTree : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void from_defined_connection_data();
  void from_defined_connection();
  void worker_without_instance_id_fails();
  void region_and_launch_new_items();
  void element_lists_and_kinds();
  void model_roles_and_header();
  void tree_in_a_view();
};

void TestExploreConnTree::from_defined_connection_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("with_conf");
  QTest::addColumn<bool>("worker");
  QTest::addColumn<bool>("ready");
  // The enum travels as a plain int, and the test casts element_type the same way before
  // comparing.
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("icon");  // "model", "airflow", "mlflow", "conn" (of its type) or "" (none)
  QTest::addColumn<bool>("disabled");
  QTest::newRow("model with a configuration") << "model" << true << false << true << int(T::MODELS) << "model" << false;
  QTest::newRow("workflow") << "workflow" << false << false << true << int(T::EXTERNAL_SERVICE) << "airflow" << false;
  QTest::newRow("experiment") << "experiment" << false << false << true << int(T::EXTERNAL_SERVICE) << "mlflow"
                              << false;
  QTest::newRow("local files") << "local" << true << false << true << int(T::LOCAL_FILES_CONNECTION) << "conn" << false;
  // The type still comes from the kind of record, but without a configuration there is nothing to
  // take a connection icon from, so no icon is expected.
  QTest::newRow("local files, no configuration")
      << "local" << false << false << true << int(T::LOCAL_FILES_CONNECTION) << "" << false;
  QTest::newRow("ready worker") << "plain" << true << true << true << int(T::WORKER_CONNECTION) << "conn" << false;
  QTest::newRow("worker not ready") << "plain" << true << true << false << int(T::WORKER_CONNECTION) << "conn" << true;
  // Two rules meet here: the model kind outranks the worker flag when the type and icon are
  // chosen, yet the worker that is not ready still disables the element.
  QTest::newRow("model on a worker not ready")
      << "model" << false << true << false << int(T::MODELS) << "model" << true;
  QTest::newRow("plain, no configuration")
      << "plain" << false << false << true << int(T::STANDARD_CONNECTION) << "" << false;
  QTest::newRow("plain data connection") << "plain" << true << false << true << int(T::STANDARD_CONNECTION) << "conn"
                                         << false;
}

void TestExploreConnTree::from_defined_connection() {
  QFETCH(QString, kind);
  QFETCH(bool, with_conf);
  QFETCH(bool, worker);
  QFETCH(bool, ready);
  QFETCH(int, type);
  QFETCH(QString, icon);
  QFETCH(bool, disabled);
  auto region = std::make_shared<LocalRegion>();
  auto conn = make_conn(kind, with_conf, worker, ready, region);
  // The record is passed by reference and conn stays alive, so its fields can be compared with
  // those copied into the element.
  auto e = E::create_from_defined_connection("leaf", *conn);
  QCOMPARE(int(e->element_type), type);
  QCOMPARE(e->disabled, disabled);
  QCOMPARE(e->name, QStringLiteral("leaf"));
  QCOMPARE(e->uuid, conn->uuid);
  QCOMPARE(e->region, std::shared_ptr<CloudRegion>(region));
  QCOMPARE(e->node_instance_id, conn->node_instance_id);
  auto& icons = icons_glbl();
  if (icon.isEmpty()) {
    QVERIFY(!e->icon);
  } else if (icon == "conn") {
    // For a connection icon only its presence is checked, not which picture it is.
    QVERIFY(e->icon && !e->icon->isNull());
  } else {
    const QIcon want = icon == "model"     ? icons.model_icon()
                       : icon == "airflow" ? icons.airflow_icon()
                                           : icons.mlflow_icon();
    QCOMPARE(key_of(e->icon), want.cacheKey());
  }
  // The disabled state must also reach the view: a disabled element gives empty flags, which makes
  // the row neither selectable nor enabled.
  ExploreConnTreeModel m(nullptr, {e});
  const Qt::ItemFlags want_flags = disabled ? Qt::ItemFlags() : (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  QCOMPARE(m.flags(m.index(0, 0)), want_flags);
}

void TestExploreConnTree::worker_without_instance_id_fails() {
  auto conn = make_conn("plain", false, true, true, std::make_shared<LocalRegion>());
  // make_conn has just filled in "i-123" for the worker, so the identifier is cleared again to
  // create the invalid record.
  conn->node_instance_id.reset();
  try {
    E::create_from_defined_connection("w", *conn);
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QStringLiteral("node_instance_id must be provided for worker connection"));
  }
  // The constructor refuses such a worker as well, so the rule holds for elements built without
  // the factory.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, E("w", nullptr, T::WORKER_CONNECTION));
}

void TestExploreConnTree::region_and_launch_new_items() {
  auto r1 = std::make_shared<AWSRegion>("us-east-1", "US East (N. Virginia)");
  auto r2 = std::make_shared<AWSRegion>("eu-west-1", "Europe (Ireland)");
  auto reg1 = E::create_region_element(r1);
  QCOMPARE(reg1->uuid, r1->uuid);
  QCOMPARE(reg1->name, r1->long_name);
  QVERIFY(reg1->is_region());
  // The identifier of a launch item depends on its region: two regions give different ones, and a
  // second item for the same region repeats the first. A selection can thus be found again after
  // the tree is rebuilt.
  auto l1 = E::create_launch_new_element(r1), l2 = E::create_launch_new_element(r2);
  QCOMPARE(l1->name, QStringLiteral("New Worker"));
  QVERIFY(l1->is_launch_new() && !l1->disabled && l1->sub_elements.isEmpty());
  QCOMPARE(key_of(l1->icon), icons_glbl().launch_icon().cacheKey());
  QVERIFY(l1->uuid != l2->uuid);
  QCOMPARE(E::create_launch_new_element(r1)->uuid, l1->uuid);  // stable from one build to the next
  reg1->sub_elements << l1;
  auto reg2 = E::create_region_element(r2);
  reg2->sub_elements << l2;
  // Both launch items carry the same name, so only their identifiers can lead the search to the
  // right region. With equal identifiers the two lookups below could not return different
  // elements.
  ExploreConnTreeModel m(nullptr, {reg1, reg2});
  auto hit2 = m.find_by_uuid(l2->uuid);
  QVERIFY(hit2);
  QCOMPARE(TreeModel::get_node(*hit2)->ref, TreeElementPtr(l2));  // the second region's own item
  auto hit1 = m.find_by_uuid(l1->uuid);
  QVERIFY(hit1);
  QCOMPARE(TreeModel::get_node(*hit1)->ref, TreeElementPtr(l1));
}

void TestExploreConnTree::element_lists_and_kinds() {
  auto region = std::make_shared<LocalRegion>();
  E empty("d", region, T::DIRECTORY);
  QVERIFY(empty.sub_elements.isEmpty());
  QVERIFY(!empty.icon);
  auto child = std::make_shared<E>("c", region, T::STANDARD_CONNECTION);
  // The two nullopt values skip optional arguments that come before the list of children.
  E with("d", region, T::DIRECTORY, std::nullopt, std::nullopt, {child});
  QCOMPARE(with.sub_elements.size(), 1);
  QVERIFY(!with.is_region() && !with.is_launch_new() && !with.is_models());
  QVERIFY(child->is_standard_connection());
  QCOMPARE(to_string(T::LOCAL_FILES_CONNECTION), QStringLiteral("LOCAL_FILES_CONNECTION"));
}

void TestExploreConnTree::model_roles_and_header() {
  auto region = std::make_shared<LocalRegion>();
  auto leaf = E::create_from_defined_connection("s3 data", *make_conn("plain", true, false, true, region));
  auto dir = std::make_shared<E>("folder", region, T::DIRECTORY, std::nullopt, std::nullopt, QList<E::Ptr>{leaf});
  ExploreConnTreeModel m(nullptr, {dir});
  // Reaches the leaf by way of its folder: the inner index is the folder at root row 0, the outer
  // one its first child.
  const QModelIndex li = m.index(0, 0, m.index(0, 0));
  QCOMPARE(m.data(li, Qt::DisplayRole).toString(), QStringLiteral("s3 data"));
  QCOMPARE(m.data(li, Qt::WhatsThisRole).toString(), leaf->uuid);
  QCOMPARE(m.data(li, Qt::DecorationRole).value<QIcon>().cacheKey(), leaf->icon->cacheKey());
  // An element without an icon yields an invalid QVariant, so the view draws no decoration.
  QVERIFY(!m.data(m.index(0, 0), Qt::DecorationRole).isValid());
  QVERIFY(!m.data(li, Qt::ToolTipRole).isValid());
  QCOMPARE(TreeModel::get_node(li)->row, 0);
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Connections"));
  QVERIFY(!m.headerData(1, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  ExploreConnTreeModel empty(nullptr, {});
  QCOMPARE(empty.rowCount(), 0);
  QCOMPARE(empty.columnCount(), 1);
  // The column count stays 1 even for a leaf, which has no children.
  QCOMPARE(m.columnCount(li), 1);
}

void TestExploreConnTree::tree_in_a_view() {
  auto region = std::make_shared<AWSRegion>("us-east-1", "US East (N. Virginia)");
  auto reg = E::create_region_element(region);
  // The order matters further down: row 0 is the launch item, row 1 the worker that is not ready,
  // row 2 the bucket.
  reg->sub_elements << E::create_launch_new_element(region)
                    << E::create_from_defined_connection("busy worker", *make_conn("plain", true, true, false, region))
                    << E::create_from_defined_connection("bucket", *make_conn("plain", true, false, true, region));
  TVXTreeView view;
  // The view is the model's parent and deletes it. The tester is declared after the view and so is
  // destroyed first, while the model still exists.
  auto* m = new ExploreConnTreeModel(&view, {reg});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.resize(400, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // Children of a collapsed row have no visual rectangle, so the clicks below would have no target
  // without this.
  view.expandAll();
  const QModelIndex r = m->index(0, 0);
  // Drops any selection made while the view was being shown, so that hasSelection() reflects the
  // click alone.
  view.selectionModel()->clear();
  QSignalSpy pressed(&view, &QAbstractItemView::pressed);
  // visualRect() is in viewport coordinates, hence the click goes to the viewport and not to the
  // view itself.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m->index(1, 0, r)).center());
  QCOMPARE(pressed.count(), 0);  // a worker that is not ready cannot be pressed
  QVERIFY(!view.selectionModel()->hasSelection());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m->index(2, 0, r)).center());
  QCOMPARE(pressed.count(), 1);
  QCOMPARE(static_cast<E&>(*TreeModel::get_node(view.currentIndex())->ref).name, QStringLiteral("bucket"));
  // The explorer selects the previous item again by its identifier.
  auto again = m->find_by_uuid(reg->sub_elements[2]->uuid);
  QVERIFY(again);
  QCOMPARE(*again, m->index(2, 0, r));
  // Removing the launch item moves the worker to row 0 and the bucket to row 1, and the new folder
  // is appended as row 2. That leaves three rows, and the last node's stored row must agree with
  // its position.
  m->delete_node(m->index(0, 0, r));
  m->add_child(r, std::make_shared<E>("folder", region, T::DIRECTORY));
  m->reset_data();
  QCOMPARE(m->rowCount(r), 3);
  QCOMPARE(TreeModel::get_node(m->index(2, 0, r))->row, 2);
}

// QTEST_MAIN supplies main(). The .moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestExploreConnTree)
#include "tst_explore_conn_tree.moc"
