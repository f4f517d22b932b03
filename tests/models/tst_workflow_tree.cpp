#include <QAbstractItemModelTester>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "models/tvx_tree_view.h"
#include "models/workflow_tree_model.h"

using E = WorkflowTreeElement;
using T = WorkflowTreeElementType;

class TestWorkflowTree : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void elements_and_roles();
  void nested_tree_in_a_view();
};

void TestWorkflowTree::elements_and_roles() {
  E a("k", "n", T::FOLDER), b("k", "n", T::DAG);
  QVERIFY(a.sub_elements.isEmpty() && b.sub_elements.isEmpty());
  QVERIFY(a.uuid != b.uuid);
  QCOMPARE(to_string(T::DAG), QStringLiteral("DAG"));

  auto dag = std::make_shared<E>("etl_daily", "ETL daily", T::DAG);
  auto dir = std::make_shared<E>("etl", "ETL", T::FOLDER, QList<E::Ptr>{dag});
  auto empty_dir = std::make_shared<E>("none", "None", T::FOLDER, QList<E::Ptr>{});
  WorkflowTreeModel m(nullptr, {dir, empty_dir});
  const QModelIndex d = m.index(0, 0, m.index(0, 0));
  QCOMPARE(m.data(d, Qt::DisplayRole).toString(), QStringLiteral("etl_daily"));
  QCOMPARE(m.data(d.siblingAtColumn(1), Qt::DisplayRole).toString(), QStringLiteral("ETL daily"));
  QCOMPARE(m.data(d, Qt::WhatsThisRole).toString(), dag->uuid);
  QCOMPARE(m.data(d.siblingAtColumn(1), Qt::WhatsThisRole).toString(), dag->uuid);
  QCOMPARE(m.data(d, Qt::DecorationRole).value<QIcon>().cacheKey(), icons_glbl().airflow_icon().cacheKey());
  QCOMPARE(m.data(m.index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
           icons_glbl().folder_mini_icon().cacheKey());
  QVERIFY(!m.data(d.siblingAtColumn(1), Qt::DecorationRole).isValid());
  QVERIFY(!m.data(d, Qt::ToolTipRole).isValid());
  QCOMPARE(m.rowCount(m.index(1, 0)), 0);
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Key"));
  QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
  QVERIFY(!m.headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QCOMPARE(m.columnCount(d), 2);

  WorkflowTreeModel empty(nullptr, {});
  QCOMPARE(empty.rowCount(), 0);
  QCOMPARE(empty.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
}

void TestWorkflowTree::nested_tree_in_a_view() {
  auto leaf = std::make_shared<E>("a/b/c", "c", T::DAG);
  auto mid = std::make_shared<E>("a/b", "b", T::FOLDER, QList<E::Ptr>{leaf});
  auto top = std::make_shared<E>("a", "a", T::FOLDER, QList<E::Ptr>{std::make_shared<E>("a/x", "x", T::DAG), mid});
  TVXTreeView view;
  auto* m = new WorkflowTreeModel(&view, {top});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.expandAll();
  auto hit = m->find_by_uuid(leaf->uuid);
  QVERIFY(hit);
  QCOMPARE(hit->row(), 0);
  QCOMPARE(m->parent(*hit).row(), 1);
  QVERIFY(view.visualRect(*hit).isValid());
  m->add_child(m->index(0, 0), std::make_shared<E>("a/y", "y", T::DAG));
  QCOMPARE(m->rowCount(m->index(0, 0)), 3);
  QCOMPARE(top->sub_elements.size(), 2);
  m->delete_node(m->index(0, 0, m->index(0, 0)));
  QCOMPARE(TreeModel::get_node(m->index(0, 0, m->index(0, 0)))->ref, TreeElementPtr(mid));
  QCOMPARE(m->parent(*m->find_by_uuid(leaf->uuid)), m->index(0, 0, m->index(0, 0)));
  leaf->name = "renamed";
  m->reset_data();
  QCOMPARE(m->data(m->find_by_uuid(leaf->uuid)->siblingAtColumn(1), Qt::DisplayRole).toString(),
           QStringLiteral("renamed"));
}

QTEST_MAIN(TestWorkflowTree)
#include "tst_workflow_tree.moc"
