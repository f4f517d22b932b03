/*
 * Checks the tree of model locations, in which a prefix starts with a placeholder child and gets
 * its models when it is first expanded. The early tests cover how an element derives its type and
 * name, how the placeholder gives way to real children and when needs_load() asks for a fetch. The
 * last one plays these rules through in a real view: the expanded signal triggers the fetch, the
 * element's children are updated, and refresh_children rebuilds the nodes to match. Element lists
 * and model nodes are separate, so both have to be changed, the element first.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "models/model_location_tree_model.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/core_def/errors.h"

using E = ModelLocationTreeElement;
using T = ModelLocationTreeElementType;

namespace {
std::shared_ptr<tavrixcore::ModelPrefix> prefix(const QString& key) {
  auto p = std::make_shared<tavrixcore::ModelPrefix>();
  p->prefix = key;
  p->key = key;
  return p;
}
std::shared_ptr<tavrixcore::ModelMeta> meta(const QString& name) {
  auto m = std::make_shared<tavrixcore::ModelMeta>();
  m->name = name;
  return m;
}
// Passes no name, so the element takes it from the model record.
E::Ptr model_el(const QString& name) { return std::make_shared<E>(std::nullopt, nullptr, meta(name)); }
// The state of a prefix before its first load: a single placeholder child, which makes the row
// expandable.
E::Ptr fresh_prefix(const QString& name, const QString& key) {
  auto e = std::make_shared<E>(name, prefix(key));
  e->add_sub_element(E::create_loading_element());
  return e;
}
}  // namespace

class TestModelLocationTree : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void element_types_and_names();
  void loading_element_and_sub_elements();
  void needs_load_data();
  void needs_load();
  void roles_and_header();
  void lazy_loading_in_a_view();
};

// The type follows from the records given: a model record comes first, then a prefix record, and a
// name alone makes a prefix part. An explicit name wins over the one in the record. With no
// arguments at all there is nothing to show, and the constructor throws.
void TestModelLocationTree::element_types_and_names() {
  QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, E());
  E part(QStringLiteral("team"));
  QCOMPARE(part.element_type, T::PREFIX_PART);
  E pfx(std::nullopt, prefix("team/churn"));
  QCOMPARE(pfx.name, QStringLiteral("team/churn"));
  QVERIFY(pfx.is_model_prefix());
  E named_pfx(QStringLiteral("churn"), prefix("team/churn"));
  QCOMPARE(named_pfx.name, QStringLiteral("churn"));
  E mdl(std::nullopt, prefix("p"), meta("rf"));  // a model record outranks a prefix record
  QVERIFY(mdl.is_model() && !mdl.is_model_prefix());
  QCOMPARE(mdl.name, QStringLiteral("rf"));
  E named_mdl(QStringLiteral("given"), nullptr, meta("rf"));
  QCOMPARE(named_mdl.name, QStringLiteral("given"));
  QCOMPARE(to_string(T::PREFIX_PART), QStringLiteral("PREFIX_PART"));
}

void TestModelLocationTree::loading_element_and_sub_elements() {
  // Several prefixes can be waiting at once, so placeholders need distinct identifiers to be found
  // individually.
  auto l1 = E::create_loading_element(), l2 = E::create_loading_element();
  QVERIFY(l1->uuid != l2->uuid);
  QCOMPARE(l1->name, QStringLiteral("Loading.."));
  QCOMPARE(l1->element_type, T::LOADING);
  QVERIFY(l1->disabled);

  E p(QStringLiteral("p"), prefix("p"));
  QVERIFY(!p.has_load_element());
  p.add_sub_element(l1);
  QVERIFY(p.has_load_element());
  auto m1 = model_el("m1");
  p.add_sub_element(m1);  // the lone loading element gives way
  QCOMPARE(p.sub_elements, QList<E::Ptr>{m1});
  QVERIFY(p.has_model_sub_element());
  // The children are now m1, l2 and m2. has_load_element() is false in spite of l2, because it
  // asks whether a placeholder is the only child, not whether there is one.
  p.add_sub_element(l2);
  p.add_sub_element(model_el("m2"));  // a loading element beside another stays
  QCOMPARE(p.sub_elements.size(), 3);
  QVERIFY(!p.has_load_element());
  E lone(QStringLiteral("x"), nullptr, nullptr, nullptr, {model_el("m")});
  QVERIFY(!lone.has_load_element());
}

// A prefix needs loading until it has a model among its children, so sub-prefixes alone, as in
// "PP", do not count as loaded. A prefix part is judged differently: a single sub-prefix is enough
// to settle it. Models and placeholders have nothing to load.
void TestModelLocationTree::needs_load_data() {
  QTest::addColumn<QString>("kind");  // prefix, part, model, loading
  QTest::addColumn<QString>("subs");  // "L" loading, "M" model, "P" prefix
  QTest::addColumn<bool>("needs");
  QTest::newRow("prefix with loading only") << "prefix"
                                            << "L" << true;
  QTest::newRow("prefix, empty") << "prefix"
                                 << "" << true;
  QTest::newRow("prefix with sub-prefixes only") << "prefix"
                                                 << "PP" << true;
  QTest::newRow("prefix with a model") << "prefix"
                                       << "PM" << false;
  QTest::newRow("model") << "model"
                         << "" << false;
  QTest::newRow("loading element") << "loading"
                                   << "" << false;
  QTest::newRow("part with loading only") << "part"
                                          << "L" << true;
  QTest::newRow("part with a prefix") << "part"
                                      << "P" << false;
}

void TestModelLocationTree::needs_load() {
  QFETCH(QString, kind);
  QFETCH(QString, subs);
  E::Ptr e = kind == "prefix"    ? std::make_shared<E>(QStringLiteral("p"), prefix("p"))
             : kind == "model"   ? model_el("m")
             : kind == "loading" ? E::create_loading_element()
                                 : std::make_shared<E>(QStringLiteral("part"));
  // Children are written straight into the list, one for each letter, so add_sub_element() cannot
  // replace a placeholder and the element holds exactly what the row spells out.
  for (QChar c : subs) {
    e->sub_elements << (c == 'L'   ? E::create_loading_element()
                        : c == 'M' ? model_el("m")
                                   : std::make_shared<E>(QStringLiteral("s"), prefix("s")));
  }
  QTEST(e->needs_load(), "needs");
}

void TestModelLocationTree::roles_and_header() {
  auto p = fresh_prefix("churn", "team/churn");
  // Builds three levels, "team" over "churn" over the placeholder, with the model "rf" as second
  // root.
  auto part = std::make_shared<E>(QStringLiteral("team"), nullptr, nullptr, nullptr, QList<E::Ptr>{p});
  ModelLocationTreeModel m(nullptr, {part, std::make_shared<E>(std::nullopt, nullptr, meta("rf"))});
  auto& icons = icons_glbl();
  const QModelIndex pi = m.index(0, 0, m.index(0, 0));
  const QModelIndex li = m.index(0, 0, pi);
  QCOMPARE(m.data(pi, Qt::DisplayRole).toString(), QStringLiteral("churn"));
  QCOMPARE(m.data(li, Qt::DisplayRole).toString(), QStringLiteral("Loading.."));
  QCOMPARE(m.data(pi, Qt::DecorationRole).value<QIcon>().cacheKey(), icons.folder_mini_icon().cacheKey());
  QCOMPARE(m.data(m.index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey(), icons.folder_mini_icon().cacheKey());
  QCOMPARE(m.data(m.index(1, 0), Qt::DecorationRole).value<QIcon>().cacheKey(), icons.model_icon().cacheKey());
  QVERIFY(!m.data(li, Qt::DecorationRole).isValid());
  QVERIFY(!m.data(li, Qt::ToolTipRole).isValid());
  // Empty flags keep the placeholder from being selected or pressed.
  QCOMPARE(m.flags(li), Qt::ItemFlags());
  // The WhatsThis role carries the element's identifier, and searching for it must lead back to
  // the same index.
  auto found = m.find_by_uuid(m.data(li, Qt::WhatsThisRole).toString());
  QVERIFY(found);
  QCOMPARE(*found, li);
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
  QVERIFY(!m.headerData(1, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  ModelLocationTreeModel empty(nullptr, {});
  QCOMPARE(empty.rowCount(), 0);
  QCOMPARE(empty.columnCount(), 1);
}

// The model source's side of lazy loading: expanding a prefix that needs loading fetches its models (here at
// once), finds the prefix again by identifier and rebuilds its children.
void TestModelLocationTree::lazy_loading_in_a_view() {
  auto p = fresh_prefix("churn", "team/churn");
  TVXTreeView view;
  auto* m = new ModelLocationTreeModel(&view, {p});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.resize(400, 300);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // allow_fetch stands in for the reply: while it is false the handler returns early and the
  // placeholder stays, as during a slow request.
  int fetches = 0;
  bool allow_fetch = false;
  connect(&view, &QTreeView::expanded, this, [&](const QModelIndex& index) {
    auto& e = static_cast<E&>(*TreeModel::get_node(index)->ref);
    if (!e.needs_load() || !allow_fetch) return;
    ++fetches;
    const QList<E::Ptr> fetched{model_el("rf"), model_el("xgb")};
    // The prefix is looked up by identifier instead of reusing the index from the signal, since a
    // reply that came later could find that index outdated.
    const auto found = m->find_by_uuid(e.uuid);
    QVERIFY(found);
    // A lone placeholder is replaced by the models. Otherwise the existing children, such as
    // sub-prefixes, are kept and the models are appended.
    if (e.has_load_element()) {
      e.sub_elements = fetched;
    } else {
      e.sub_elements << fetched;
    }
    // Comes after the element's list has been updated, so that the nodes are rebuilt from the same
    // children the element now holds.
    m->refresh_children(*found, e.sub_elements);
  });

  const QModelIndex pi = m->index(0, 0);
  view.expand(pi);  // the fetch is still on its way: the placeholder shows and cannot be pressed
  const QModelIndex li = m->index(0, 0, pi);
  view.selectionModel()->clear();
  QSignalSpy pressed(&view, &QAbstractItemView::pressed);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(li).center());
  QCOMPARE(pressed.count(), 0);
  QVERIFY(!view.selectionModel()->hasSelection());

  // QTreeView emits expanded only when a collapsed row opens. Without this collapse the next
  // expand() would do nothing and no fetch would follow.
  view.collapse(pi);
  allow_fetch = true;
  view.expand(pi);
  QCOMPARE(fetches, 1);
  QVERIFY(view.isExpanded(pi));
  QCOMPARE(m->rowCount(pi), 2);
  // The prefix now has models among its children, so opening it again would not fetch a second
  // time.
  QVERIFY(!p->needs_load());
  // The spy has counted since before the click on the placeholder, so a count of 1 belongs to this
  // click alone. Row 1 is "xgb", the second model fetched.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m->index(1, 0, pi)).center());
  QCOMPARE(pressed.count(), 1);
  QCOMPARE(static_cast<E&>(*TreeModel::get_node(view.currentIndex())->ref).name, QStringLiteral("xgb"));
  QVERIFY(static_cast<E&>(*TreeModel::get_node(view.currentIndex())->ref).is_model());
  // "rf" goes, "xgb" moves up to row 0 and "svm" is appended as row 1.
  m->delete_node(m->index(0, 0, pi));
  m->add_child(pi, model_el("svm"));
  m->reset_data();
  QCOMPARE(m->rowCount(pi), 2);
  QCOMPARE(TreeModel::get_node(m->index(1, 0, pi))->row, 1);
}

QTEST_MAIN(TestModelLocationTree)
#include "tst_model_location_tree.moc"
