/*
 * Checks the tree base classes through a simple two-column model: navigation, flags, lookup,
 * structural changes and hashes. Elements belong to the caller, and the model builds its own nodes
 * over them, each holding a reference to its element and its row number. Structural calls change
 * the nodes and leave the elements' child lists alone, so a caller who wants both to agree updates
 * the list too. Many tests attach QAbstractItemModelTester, which watches the model's signals and
 * reports broken rules as test failures.
 */
#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "common/simple_tree.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/core_def/errors.h"

// Root "a" (children a0, a1, a2; a1 has a10 with a100), root "b", root "c" (unloaded: one disabled placeholder).
struct Fixture {
  // Members are initialised in the order of declaration, so children have to stand before the
  // parents that take them.
  SimpleElementPtr a100 = simple("a100");
  SimpleElementPtr a10 = simple("a10", {a100});
  SimpleElementPtr a0 = simple("a0"), a1 = simple("a1", {a10}), a2 = simple("a2");
  SimpleElementPtr a = simple("a", {a0, a1, a2});
  SimpleElementPtr b = simple("b");
  SimpleElementPtr placeholder = simple("Loading...", {}, true);
  SimpleElementPtr c = simple("c", {placeholder});
  // The elements stay reachable as members, which lets tests check that a node refers to the very
  // same object and not merely to an equal one.
  QList<SimpleElementPtr> roots{a, b, c};
};

class TestTreeFramework : public QObject {
  Q_OBJECT
 private slots:
  void element_identifiers();
  void structure_and_out_of_range_rows();
  void flags_follow_disabled_at_every_call();
  void find_by_uuid();
  void refresh_children_removes_then_inserts();
  void refresh_children_keeps_branch_expanded();
  void delete_node_renumbers_later_siblings();
  void add_child_and_wrong_element_type();
  void reset_data_repaints_without_structural_change();
  void hash_values();
  void model_tester_over_changes();
};

void TestTreeFramework::element_identifiers() {
  TreeElement e1, e2;
  // A version 4 UUID in lower case without braces: the third group starts with 4 and the fourth
  // with 8, 9, a or b.
  static const QRegularExpression v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  QVERIFY(v4.match(e1.uuid).hasMatch());
  QVERIFY(v4.match(e2.uuid).hasMatch());
  QVERIFY(e1.uuid != e2.uuid);
  QVERIFY(!e1.disabled);
  // An identifier that is passed in is kept even when it is empty. Only the default constructor
  // makes a new one.
  TreeElement empty(QString(), true);
  QCOMPARE(empty.uuid, QString());
  QVERIFY(empty.disabled);
  QVERIFY(e1.hash_value() != e2.hash_value());
  // The hash follows the object, not its fields.
  const size_t h = e1.hash_value();
  e1.disabled = true;
  QCOMPARE(e1.hash_value(), h);
}

void TestTreeFramework::structure_and_out_of_range_rows() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QCOMPARE(m.rowCount(), 3);
  const QModelIndex a = m.index(0, 0);
  QCOMPARE(m.rowCount(a), 3);
  QCOMPARE(m.rowCount(m.index(0, 1)), 0);  // children hang off column 0 only
  QCOMPARE(m.rowCount(m.index(1, 0)), 0);
  QVERIFY(!m.index(3, 0, a).isValid());  // past the end: no silent last child
  QVERIFY(!m.index(5, 0).isValid());
  QVERIFY(!m.index(0, 0, m.index(1, 0)).isValid());
  QVERIFY(!m.index(-1, 0).isValid());

  // An index in column 1 leads to the same node as column 0, while the parent index it reports is
  // in column 0, as Qt expects.
  const QModelIndex a1_col1 = m.index(1, 1, a);
  QCOMPARE(TreeModel::get_node(a1_col1)->ref, TreeElementPtr(f.a1));
  QCOMPARE(m.parent(a1_col1), a);
  QVERIFY(!m.parent(a).isValid());
  QVERIFY(!m.parent(QModelIndex()).isValid());
  QCOMPARE(TreeModel::get_node(QModelIndex()), nullptr);

  // Walks down from a through a1 and a10 to a100. Two steps up from there must give a1.
  const QModelIndex a100 = m.index(0, 0, m.index(0, 0, m.index(1, 0, a)));
  QCOMPARE(TreeModel::get_node(a100)->ref, TreeElementPtr(f.a100));
  QCOMPARE(m.parent(m.parent(a100)), m.index(1, 0, a));

  SimpleModel empty(nullptr, {});
  QCOMPARE(empty.rowCount(), 0);
  QVERIFY(!empty.index(0, 0).isValid());
}

void TestTreeFramework::flags_follow_disabled_at_every_call() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  // Column 1 is used to show that the disabled state applies to the row and not just to its first
  // cell.
  const QModelIndex ph = m.index(0, 1, m.index(2, 0));
  QCOMPARE(m.flags(ph), Qt::ItemFlags());
  // The flag is changed on the element without telling the model, and the same index must give the
  // new answer. The state is thus read at the time of the call and not stored in the node.
  f.placeholder->disabled = false;
  QCOMPARE(m.flags(ph), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  QCOMPARE(m.flags(QModelIndex()), Qt::ItemFlags());
}

void TestTreeFramework::find_by_uuid() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  auto hit = m.find_by_uuid(f.a100->uuid);
  QVERIFY(hit.has_value());
  QCOMPARE(TreeModel::get_node(*hit)->ref, TreeElementPtr(f.a100));
  QCOMPARE(hit->column(), 0);
  // Identifiers are matched without regard to case, and a match is returned as an index in column
  // 0.
  auto upper = m.find_by_uuid(f.a100->uuid.toUpper());
  QVERIFY(upper.has_value());
  QCOMPARE(*upper, *hit);
  QVERIFY(m.find_by_uuid(f.placeholder->uuid).has_value());

  // The search covers nodes of this model, so an element that was never added is not found.
  auto unloaded = simple("not yet a node");
  QVERIFY(!m.find_by_uuid(unloaded->uuid).has_value());

  SimpleModel empty(nullptr, {});
  QVERIFY(!empty.find_by_uuid(f.a->uuid).has_value());
}

void TestTreeFramework::refresh_children_removes_then_inserts() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  const QModelIndex a = m.index(0, 0);
  // Qt invalidates a persistent index when its row is removed through the proper begin and end
  // calls, which makes it a witness for the removal.
  QPersistentModelIndex old_child(m.index(1, 0, a));
  QStringList events;
  connect(&m, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex& p, int first, int last) {
    events << QStringLiteral("removed %1-%2").arg(first).arg(last);
  });
  connect(&m, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& p, int first, int last) {
    events << QStringLiteral("inserted %1-%2").arg(first).arg(last);
  });

  QList<SimpleElementPtr> fresh{simple("x"), simple("y")};
  // The caller updates the element's own list, and refresh_children then brings the nodes in line
  // with it.
  f.a->sub_elements = fresh;
  m.refresh_children(a, fresh);
  // The old rows 0 to 2 go in one step before the new rows 0 and 1 arrive, so no view sees a
  // mixture of both.
  QCOMPARE(events, QStringList({"removed 0-2", "inserted 0-1"}));
  QVERIFY(!old_child.isValid());  // no index of a discarded node stays in use
  QCOMPARE(m.rowCount(a), 2);
  for (int r = 0; r < 2; ++r) {
    const QModelIndex child = m.index(r, 0, a);
    QCOMPARE(TreeModel::get_node(child)->row, r);
    QCOMPARE(m.parent(child), a);
    QCOMPARE(TreeModel::get_node(child)->ref, TreeElementPtr(fresh[r]));
  }

  events.clear();
  m.refresh_children(a, QList<SimpleElementPtr>{});
  // With no new children only the removal is signalled, and below, for the childless b, only the
  // insertion. An empty range must never be announced, because Qt requires the last row not to lie
  // before the first.
  QCOMPARE(events, QStringList({"removed 0-1"}));
  QCOMPARE(m.rowCount(a), 0);

  events.clear();
  m.refresh_children(m.index(1, 0), QList<SimpleElementPtr>{simple("p"), simple("q"), simple("r")});
  QCOMPARE(events, QStringList({"inserted 0-2"}));
  QCOMPARE(TreeModel::get_node(m.index(2, 0, m.index(1, 0)))->row, 2);
}

void TestTreeFramework::refresh_children_keeps_branch_expanded() {
  Fixture f;
  TVXTreeView view;
  auto* m = new SimpleModel(&view, f.roots);
  view.setModel(m);
  view.resize(400, 300);
  view.show();
  const QModelIndex c = m->index(2, 0);
  view.expand(c);
  // Makes the placeholder the current row, so that the refresh has to take the current row away.
  view.setCurrentIndex(m->index(0, 0, c));
  QList<SimpleElementPtr> loaded{simple("c0"), simple("c1")};
  f.c->sub_elements = loaded;
  m->refresh_children(c, loaded);
  // Between removal and insertion the branch has no rows at all, and it must still be open
  // afterwards for the loaded children to appear.
  QVERIFY(view.isExpanded(c));
  QCOMPARE(m->rowCount(c), 2);
  QVERIFY(view.visualRect(m->index(1, 0, c)).isValid());
  // The replaced child was current: no row stays current, least of all a stale one.
  QVERIFY(!view.currentIndex().isValid());
}

void TestTreeFramework::delete_node_renumbers_later_siblings() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // Removes b, so c moves from row 2 to row 1. Its stored row must follow, because parent() builds
  // an index from that number.
  m.delete_node(m.index(1, 0));
  QCOMPARE(m.rowCount(), 2);
  QCOMPARE(TreeModel::get_node(m.index(0, 0))->ref, TreeElementPtr(f.a));
  QCOMPARE(TreeModel::get_node(m.index(1, 0))->ref, TreeElementPtr(f.c));
  QCOMPARE(TreeModel::get_node(m.index(1, 0))->row, 1);
  // A child of the moved sibling builds its parent index from the renumbered row.
  const QModelIndex ph = m.index(0, 0, m.index(1, 0));
  QCOMPARE(m.parent(ph), m.index(1, 0));

  const QModelIndex a = m.index(0, 0);
  m.delete_node(m.index(0, 1, a));  // any column of the row
  QCOMPARE(m.rowCount(a), 2);
  QCOMPARE(TreeModel::get_node(m.index(0, 0, a))->ref, TreeElementPtr(f.a1));
  // After a0 is gone, a1 is in row 0, and its child a10 must report that new position for its
  // parent.
  QCOMPARE(m.parent(m.index(0, 0, m.index(0, 0, a))), m.index(0, 0, a));
  QCOMPARE(f.a->sub_elements.size(), 3);  // the element tree is the owner's

  QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, m.delete_node(QModelIndex()));
}

void TestTreeFramework::add_child_and_wrong_element_type() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  const QModelIndex a = m.index(0, 0);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  auto extra = simple("a3");
  m.add_child(a, extra);
  QCOMPARE(inserted.count(), 1);
  // The signal's arguments are parent, first and last row. The new child goes behind the three
  // existing ones, in row 3.
  QCOMPARE(inserted.at(0).at(1).toInt(), 3);
  QCOMPARE(TreeModel::get_node(m.index(3, 0, a))->row, 3);
  // The new element gets a node but does not enter the list of a, which is the caller's to
  // maintain.
  QCOMPARE(f.a->sub_elements.size(), 3);

  // These spies watch the signals sent before a change, so a count of 0 shows that the input was
  // checked before anything was touched.
  QSignalSpy about(&m, &QAbstractItemModel::rowsAboutToBeInserted);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
  QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, m.add_child(a, std::make_shared<OtherElement>()));
  // The first element is acceptable and the second is not. The whole list must be checked before
  // the old children are removed, or a would be left without them.
  QVERIFY_THROWS_EXCEPTION(
      tavrixcore::InvalidInputError,
      m.refresh_children(a, QList<TreeElementPtr>{simple("ok"), std::make_shared<OtherElement>()}));
  // An invalid parent index stands for the top level, and adding a root this way is refused.
  QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, m.add_child(QModelIndex(), simple("root?")));
  QCOMPARE(about.count(), 0);
  QCOMPARE(removed.count(), 0);
  QCOMPARE(m.rowCount(a), 4);
}

void TestTreeFramework::reset_data_repaints_without_structural_change() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // A persistent index survives a dataChanged signal but not a model reset, so its validity below
  // shows which of the two took place.
  const QPersistentModelIndex a100(m.index(0, 0, m.index(0, 0, m.index(1, 0, m.index(0, 0)))));
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  f.a100->name = "renamed";
  m.reset_data();
  QCOMPARE(reset.count(), 0);
  QVERIFY(a100.isValid());
  QCOMPARE(a100.data().toString(), QStringLiteral("renamed"));
  bool covers_deep_item = false;
  for (const auto& args : changed) {
    // One dataChanged signal covers a rectangle of cells under a single parent. A signal for the
    // roots alone would not reach a100 three levels below, so a range with the same parent must
    // include its row.
    const auto tl = args.at(0).value<QModelIndex>(), br = args.at(1).value<QModelIndex>();
    QVERIFY(tl.isValid() && br.isValid());
    if (tl.parent() == a100.parent() && tl.row() <= a100.row() && br.row() >= a100.row()) covers_deep_item = true;
  }
  QVERIFY(covers_deep_item);
  QCOMPARE(m.rowCount(), 3);
}

void TestTreeFramework::hash_values() {
  // Two models without roots still differ, so the hash cannot rest on the element list alone.
  SimpleModel e1(nullptr, {}), e2(nullptr, {});
  QVERIFY(e1.hash_value() != e2.hash_value());
  Fixture f;
  // The root of m3 has the same name as a but is another object, which is enough to change the
  // hash.
  SimpleModel m1(nullptr, f.roots), m2(nullptr, f.roots), m3(nullptr, {simple("a")});
  QCOMPARE(m1.hash_value(), m2.hash_value());  // same element objects
  QVERIFY(m1.hash_value() != m3.hash_value());
}

void TestTreeFramework::model_tester_over_changes() {
  Fixture f;
  SimpleModel m(nullptr, f.roots);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // The steps in turn: b gains b0, c trades its placeholder for c0 and c1, c0 goes together with
  // c00, and then root a is removed. That leaves b and c, hence two rows.
  m.add_child(m.index(1, 0), simple("b0"));
  m.refresh_children(m.index(2, 0), QList<SimpleElementPtr>{simple("c0", {simple("c00")}), simple("c1")});
  m.delete_node(m.index(0, 0, m.index(2, 0)));
  m.delete_node(m.index(0, 0));
  m.reset_data();
  QCOMPARE(m.rowCount(), 2);
}

QTEST_MAIN(TestTreeFramework)
#include "tst_tree_framework.moc"
