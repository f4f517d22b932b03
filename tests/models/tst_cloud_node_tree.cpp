#include <QAbstractItemModelTester>
#include <QBrush>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "models/tvx_cloud_node_tree_model.h"
#include "models/tvx_tree_view.h"

using E = TVXCloudNodeTreeElement;
using tavrixcore::NodeState;
using M = TVXCloudNodeTreeModel;

namespace {
E::Args base_args() {
  return E::Args{.state = NodeState::RUNNING,
                 .ready = true,
                 .name = "Worker-1",
                 .instance_id = "i-1",
                 .instance_type = "m5.large",
                 .cpu_cores = 2.0,
                 .gpu_cores = std::nullopt,
                 .total_memory_gb = 16.0,
                 .free_memory_gb = 7.5,
                 .free_memory_percentage = 45.25,
                 .disk_total = 100LL * 1024 * 1024 * 1024,
                 .disk_free = 20LL * 1024 * 1024 * 1024,
                 .disk_free_percentage = 20.0,
                 .workers = 1,
                 .max_workers = 4};
}
QVariant cell(const E::Args& a, int column, int role = Qt::DisplayRole) {
  M m(nullptr, {std::make_shared<E>(a)});
  return m.data(m.index(0, column), role);
}
QColor brush_colour(const QVariant& v) { return v.value<QBrush>().color(); }
}  // namespace

class TestCloudNodeTree : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void state_rows_data();
  void state_rows();
  void texts_data();
  void texts();
  void low_disk_is_red();
  void headers();
  void hash_follows_the_identity_record();
  void children_in_a_view();
};

void TestCloudNodeTree::state_rows_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("ready");
  QTest::addColumn<QString>("ready_text");
  QTest::addColumn<QString>("icon");
  QTest::addColumn<QString>("colour");
  QTest::newRow("running, ready") << int(NodeState::RUNNING) << true << "Ready!"
                                  << "start"
                                  << "green";
  QTest::newRow("running, waiting") << int(NodeState::RUNNING) << false << "Waiting.."
                                    << "start_orange"
                                    << "orange";
  QTest::newRow("pending") << int(NodeState::PENDING) << false << ""
                           << "start_orange"
                           << "orange";
  QTest::newRow("starting") << int(NodeState::STARTING) << false << ""
                            << "start_orange"
                            << "orange";
  QTest::newRow("stopping") << int(NodeState::STOPPING) << false << ""
                            << "stop"
                            << "darkGray";
  QTest::newRow("shutting down") << int(NodeState::SHUTTING_DOWN) << false << ""
                                 << "stop"
                                 << "darkGray";
  QTest::newRow("stopped but ready flag") << int(NodeState::STOPPED) << true << "Ready!"
                                          << "stop"
                                          << "gray";
  QTest::newRow("terminated") << int(NodeState::TERMINATED) << false << ""
                              << "terminate"
                              << "gray";
  QTest::newRow("no capacity") << int(NodeState::CAPACITY_NOT_AVAILABLE) << false << ""
                               << "start_orange"
                               << "orange";
}

void TestCloudNodeTree::state_rows() {
  QFETCH(int, state);
  QFETCH(bool, ready);
  QFETCH(QString, icon);
  QFETCH(QString, colour);
  auto a = base_args();
  a.state = NodeState(state);
  a.ready = ready;
  auto& icons = icons_glbl();
  const QHash<QString, qint64> keys{{"start", icons.start_icon().cacheKey()},
                                    {"start_orange", icons.start_orange_icon().cacheKey()},
                                    {"stop", icons.stop_icon().cacheKey()},
                                    {"terminate", icons.terminate_icon().cacheKey()}};
  QTEST(cell(a, M::COLUMN_INDEX_READY).toString(), "ready_text");
  QCOMPARE(cell(a, M::COLUMN_INDEX_STATE).toString(), tavrixcore::value(NodeState(state)));
  QCOMPARE(cell(a, M::COLUMN_INDEX_STATE, Qt::DecorationRole).value<QIcon>().cacheKey(), keys.value(icon));
  for (int c = 1; c < M::COLUMN_COUNT; ++c) {
    QVERIFY(!cell(a, c, Qt::DecorationRole).isValid());
    QCOMPARE(brush_colour(cell(a, c, Qt::ForegroundRole)), QColor(colour));
  }
}

void TestCloudNodeTree::texts_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QVariant>("value");  // invalid = none
  QTest::addColumn<int>("column");
  QTest::addColumn<QVariant>("expected");  // invalid = no value
  QTest::newRow("total memory 16") << "total" << QVariant(16.0) << M::COLUMN_INDEX_TOTAL_MEM << QVariant("16.0 GB");
  QTest::newRow("total memory 0") << "total" << QVariant(0.0) << M::COLUMN_INDEX_TOTAL_MEM << QVariant("0.0 GB");
  QTest::newRow("total memory none") << "total" << QVariant() << M::COLUMN_INDEX_TOTAL_MEM << QVariant();
  QTest::newRow("free memory 7.5") << "free" << QVariant(7.5) << M::COLUMN_INDEX_FREE_MEM << QVariant("7.5 GB");
  QTest::newRow("free memory from bytes")
      << "free" << QVariant(23.53689956665039) << M::COLUMN_INDEX_FREE_MEM << QVariant("23.54 GB");
  QTest::newRow("free mem % 45.25") << "free%" << QVariant(45.25) << M::COLUMN_INDEX_FREE_MEM_PERCENTAGE
                                    << QVariant("45.25");
  QTest::newRow("free mem % from bytes") << "free%" << QVariant(99.75316273415302)
                                         << M::COLUMN_INDEX_FREE_MEM_PERCENTAGE << QVariant("99.75");
  QTest::newRow("free mem % 0") << "free%" << QVariant(0.0) << M::COLUMN_INDEX_FREE_MEM_PERCENTAGE << QVariant();
  QTest::newRow("disk total 0") << "disk" << QVariant(qint64(0)) << M::COLUMN_INDEX_DISK_TOTAL << QVariant();
  QTest::newRow("disk % 9.99") << "disk%" << QVariant(9.99) << M::COLUMN_INDEX_DISK_FREE_PERCENTAGE << QVariant("10");
  QTest::newRow("disk % 12.5 to even") << "disk%" << QVariant(12.5) << M::COLUMN_INDEX_DISK_FREE_PERCENTAGE
                                       << QVariant("12");
  QTest::newRow("disk % 13.5 to even") << "disk%" << QVariant(13.5) << M::COLUMN_INDEX_DISK_FREE_PERCENTAGE
                                       << QVariant("14");
  QTest::newRow("disk % 0") << "disk%" << QVariant(0.0) << M::COLUMN_INDEX_DISK_FREE_PERCENTAGE << QVariant();
  QTest::newRow("gpu none") << "gpu" << QVariant() << M::COLUMN_INDEX_GPU_CORES << QVariant("");
  QTest::newRow("gpu 0") << "gpu" << QVariant(0.0) << M::COLUMN_INDEX_GPU_CORES << QVariant("");
  QTest::newRow("gpu 1") << "gpu" << QVariant(1.0) << M::COLUMN_INDEX_GPU_CORES << QVariant(1.0);
  QTest::newRow("cpu none") << "cpu" << QVariant() << M::COLUMN_INDEX_CPU_CORES << QVariant(0.0);
  QTest::newRow("workers none") << "workers" << QVariant() << M::COLUMN_INDEX_WORKERS << QVariant();
  QTest::newRow("workers 3") << "workers" << QVariant(3) << M::COLUMN_INDEX_WORKERS << QVariant(3);
}

void TestCloudNodeTree::texts() {
  QFETCH(QString, field);
  QFETCH(QVariant, value);
  QFETCH(int, column);
  QFETCH(QVariant, expected);
  auto a = base_args();
  auto d = [&]() { return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt; };
  if (field == "total") a.total_memory_gb = d();
  if (field == "free") a.free_memory_gb = d();
  if (field == "free%") a.free_memory_percentage = d();
  if (field == "disk") a.disk_total = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
  if (field == "disk%") a.disk_free_percentage = d();
  if (field == "gpu") a.gpu_cores = d();
  if (field == "cpu") a.cpu_cores = d();
  if (field == "workers") a.workers = value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
  const QVariant got = cell(a, column);
  QCOMPARE(got.isValid(), expected.isValid());
  if (expected.isValid()) QCOMPARE(got.toString(), expected.toString());
}

void TestCloudNodeTree::low_disk_is_red() {
  auto a = base_args();
  a.state = NodeState::STOPPED;
  const QColor red(255, 0, 0), gray("gray");
  for (auto [pct, want_red] :
       {std::pair{std::optional<double>(9.99), true}, {10.0, false}, {0.0, true}, {std::optional<double>(), false}}) {
    a.disk_free_percentage = pct;
    QCOMPARE(brush_colour(cell(a, M::COLUMN_INDEX_DISK_FREE_PERCENTAGE, Qt::ForegroundRole)), want_red ? red : gray);
    QCOMPARE(brush_colour(cell(a, M::COLUMN_INDEX_DISK_FREE, Qt::ForegroundRole)), gray);
  }
  a.disk_total = 5000;
  QCOMPARE(cell(a, M::COLUMN_INDEX_DISK_TOTAL).toString(), TextUtil::bytes_to_text(5000));
}

void TestCloudNodeTree::headers() {
  M m(nullptr, {});
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Status"));
  QCOMPARE(m.headerData(11, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Free Disk %"));
  QCOMPARE(m.headerData(14, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Instance Id"));
  QVERIFY(!m.headerData(15, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  QCOMPARE(m.columnCount(), 15);
}

void TestCloudNodeTree::hash_follows_the_identity_record() {
  const auto a = base_args();
  E e1(a), e2(a);
  QVERIFY(e1.uuid != e2.uuid);
  QCOMPARE(e1.hash_value(), e2.hash_value());
  M m1(nullptr, {std::make_shared<E>(a)}), m2(nullptr, {std::make_shared<E>(a)});
  QCOMPARE(m1.hash_value(), m2.hash_value());
  QCOMPARE(e1.to_dict().size(), 11);
  QCOMPARE(e1.to_dict().first().first, QStringLiteral("state"));
  QCOMPARE(e1.to_dict().last().first, QStringLiteral("instance_id"));

  const std::vector<std::function<void(E::Args&)>> changes{[](E::Args& x) { x.state = NodeState::STOPPED; },
                                                           [](E::Args& x) { x.ready = false; },
                                                           [](E::Args& x) { x.name = "other"; },
                                                           [](E::Args& x) { x.instance_type = "t3.small"; },
                                                           [](E::Args& x) { x.cpu_cores = 4.0; },
                                                           [](E::Args& x) { x.gpu_cores = 1.0; },
                                                           [](E::Args& x) { x.total_memory_gb = 32.0; },
                                                           [](E::Args& x) { x.disk_total = 1; },
                                                           [](E::Args& x) { x.workers = 2; },
                                                           [](E::Args& x) { x.max_workers = 8; },
                                                           [](E::Args& x) { x.instance_id = "i-2"; }};
  for (size_t i = 0; i < changes.size(); ++i) {
    auto b = a;
    changes[i](b);
    QVERIFY2(E(b).hash_value() != e1.hash_value(), qPrintable(QString::number(i)));
    M changed(nullptr, {std::make_shared<E>(b)});
    QVERIFY(changed.hash_value() != m1.hash_value());
  }
  // The free figures a statistics refresh changes leave the hash, while the row shows them.
  const std::vector<std::function<void(E::Args&)>> figures{
      [](E::Args& x) { x.free_memory_gb = 1.0; }, [](E::Args& x) { x.free_memory_percentage = 5.0; },
      [](E::Args& x) { x.disk_free = 1; }, [](E::Args& x) { x.disk_free_percentage = 5.0; }};
  for (size_t i = 0; i < figures.size(); ++i) {
    auto b = a;
    figures[i](b);
    QVERIFY2(E(b).hash_value() == e1.hash_value(), qPrintable(QString::number(i)));
    QVERIFY2(M(nullptr, {std::make_shared<E>(b)}).hash_value() == m1.hash_value(), qPrintable(QString::number(i)));
  }
  M e_1(nullptr, {}), e_2(nullptr, {});
  QVERIFY(e_1.hash_value() != e_2.hash_value());
}

void TestCloudNodeTree::children_in_a_view() {
  auto a = base_args();
  for (int i = 0; i < 3; ++i) a.sub_elements << std::make_shared<E>(base_args());
  TVXTreeView view;
  auto* m = new M(&view, {std::make_shared<E>(a)});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.expandAll();
  const QModelIndex parent = m->index(0, 0);
  QCOMPARE(m->rowCount(parent), 3);
  for (int r = 0; r < 3; ++r) {
    QCOMPARE(TreeModel::get_node(m->index(r, 0, parent))->row, r);
    QCOMPARE(m->columnCount(m->index(r, 0, parent)), 15);
  }
  const QModelIndex second = m->index(1, 0, parent);
  QCOMPARE(m->find_by_uuid(m->data(second, Qt::WhatsThisRole).toString()), std::optional<QModelIndex>(second));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(second).center());
  QCOMPARE(view.currentIndex().row(), 1);
  m->delete_node(m->index(0, 0, parent));
  QCOMPARE(TreeModel::get_node(m->index(1, 0, parent))->row, 1);
  m->add_child(parent, std::make_shared<E>(base_args()));
  QCOMPARE(m->rowCount(parent), 3);
  m->reset_data();
  m->refresh_children(parent, QList<E::Ptr>{std::make_shared<E>(base_args())});
  QCOMPARE(m->rowCount(parent), 1);
}

QTEST_MAIN(TestCloudNodeTree)
#include "tst_cloud_node_tree.moc"
