#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "models/tvx_directory_tree_model.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/core_def/core_def.h"

using E = TVXDirectoryTreeElement;

namespace {
E::Ptr file(const QString& name, const QString& key, std::optional<qint64> size = std::nullopt) {
  return std::make_shared<E>(name, key, QString(), size, false, std::nullopt, QList<E::Ptr>(), false);
}
E::Ptr folder(const QString& name, const QString& key, QList<E::Ptr> subs, bool loaded) {
  return std::make_shared<E>(name, key, QString(), 4096, true, std::nullopt, std::move(subs), loaded);
}
E::Ptr unloaded_folder(const QString& name, const QString& key) {
  return folder(name, key, {E::dummy_element()}, false);
}
qint64 icon_key(const QVariant& v) { return v.value<QIcon>().cacheKey(); }
}  // namespace

class TestDirectoryTree : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void dummy_element();
  void load_state_data();
  void load_state();
  void element_texts();
  void display_and_search_roles();
  void decoration_data();
  void decoration();
  void header_and_columns();
  void find_by_key_is_exact_and_case_sensitive();
  void lazy_loading_in_a_view();
  void total_rows_and_delete_through_key();
};

void TestDirectoryTree::dummy_element() {
  auto d1 = E::dummy_element(), d2 = E::dummy_element();
  QCOMPARE(d1->name, QStringLiteral("Loading..."));
  QVERIFY(d1->key.isEmpty() && d1->prefix.isEmpty());
  QVERIFY(!d1->size && !d1->is_folder && !d1->last_modified && !d1->total_rows);
  QVERIFY(d1->sub_elements.isEmpty() && !d1->children_loaded);
  QVERIFY(d1->disabled);
  QVERIFY(d1->size_text.isEmpty() && d1->last_modified_text.isEmpty());
  QVERIFY(!d1->needs_load() && !d1->has_sub_element());
  QVERIFY(d1->uuid != d2->uuid);
}

void TestDirectoryTree::load_state_data() {
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<bool>("loaded");
  QTest::addColumn<int>("subs");  // -1: the placeholder
  QTest::addColumn<bool>("needs_load");
  QTest::addColumn<bool>("has_sub");
  QTest::newRow("unloaded folder with placeholder") << true << false << -1 << true << false;
  QTest::newRow("unloaded folder, empty list") << true << false << 0 << true << false;
  QTest::newRow("loaded folder with two") << true << true << 2 << false << true;
  QTest::newRow("loaded empty folder") << true << true << 0 << false << false;
  QTest::newRow("file never needs load") << false << false << 0 << false << false;
}

void TestDirectoryTree::load_state() {
  QFETCH(bool, is_folder);
  QFETCH(bool, loaded);
  QFETCH(int, subs);
  QList<E::Ptr> list;
  if (subs < 0) list << E::dummy_element();
  for (int i = 0; i < subs; ++i) list << file(QString::number(i), QString::number(i));
  E e("n", "k", "", std::nullopt, is_folder, std::nullopt, list, loaded);
  QTEST(e.needs_load(), "needs_load");
  QTEST(e.has_sub_element(), "has_sub");
}

void TestDirectoryTree::element_texts() {
  QVERIFY(file("a", "a", 0)->size_text.isEmpty());
  QVERIFY(file("a", "a")->size_text.isEmpty());
  QVERIFY(folder("f", "f", {}, true)->size_text.isEmpty());  // 4096 on a folder
  QCOMPARE(file("a", "a", 512)->size_text, TextUtil::bytes_to_text(512));
  QVERIFY(!file("a", "a", 512)->size_text.isEmpty());

  // Date and time in the locale's short format, in this machine's time zone: never empty parentheses.
  const QDateTime naive_time(QDate(2024, 3, 5), QTime(14, 7, 9));
  const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
  E with_zone("n", "k", "", 1, false, utc, {}, false);
  QCOMPARE(with_zone.last_modified_text, QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat));
  E naive("n", "k", "", 1, false, naive_time, {}, false);
  QCOMPARE(naive.last_modified_text, QLocale().toString(naive_time, QLocale::ShortFormat));
  QVERIFY(!naive.last_modified_text.contains(QStringLiteral("()")));
  const QLocale keep;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QVERIFY(
      E("n", "k", "", 1, false, naive_time, {}, false).last_modified_text.startsWith(QStringLiteral("3/5/24 2:07")));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QCOMPARE(E("n", "k", "", 1, false, naive_time, {}, false).last_modified_text, QStringLiteral("05.03.24 14:07"));
  QLocale::setDefault(keep);
  QVERIFY(file("a", "a")->last_modified_text.isEmpty());
}

void TestDirectoryTree::display_and_search_roles() {
  auto f = file("sales.csv", "data/sales.csv", 512);
  TVXDirectoryTreeModel m(nullptr, {f});
  const QModelIndex i0 = m.index(0, 0);
  QCOMPARE(m.data(i0, Qt::DisplayRole).toString(), QStringLiteral("sales.csv"));
  QCOMPARE(m.data(m.index(0, 2), Qt::DisplayRole).toString(), f->size_text);
  QCOMPARE(m.data(m.index(0, 3), Qt::DisplayRole).toString(), QString());
  f->total_rows = 999;
  QCOMPARE(m.data(m.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("999"));
  f->total_rows = 250000;
  QCOMPARE(m.data(m.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("~250K"));
  f->size = 1;  // the size text was worked out at construction
  QCOMPARE(m.data(m.index(0, 2), Qt::DisplayRole).toString(), TextUtil::bytes_to_text(512));
  const QString what = f->uuid + "##data/sales.csv##";
  for (int c = 0; c < 4; ++c) QCOMPARE(m.data(m.index(0, c), Qt::WhatsThisRole).toString(), what);
  QVERIFY(!m.data(QModelIndex(), Qt::DisplayRole).isValid());
  QVERIFY(!m.data(i0, Qt::ToolTipRole).isValid());
  QVERIFY(!m.data(i0.siblingAtColumn(3).sibling(0, 3), Qt::DecorationRole).isValid());
}

void TestDirectoryTree::decoration_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<QString>("icon");
  QTest::newRow("folder named like a table") << "report.csv" << true << "folder";
  QTest::newRow("part file") << "part-00000.part" << false << "table";
  QTest::newRow("parquet") << "data.parquet" << false << "table";
  QTest::newRow("upper-case ending") << "Sales.CSV" << false << "other";
  QTest::newRow("xls") << "book.xls" << false << "other";
  QTest::newRow("xlsx") << "book.xlsx" << false << "xl";
  QTest::newRow("worksheet file") << "ws" + tavrixcore::CoreDef::APP_FILE_TYPE << false << "tavrix";
  QTest::newRow("notebook") << "nb.ipynb" << false << "notebook";
  QTest::newRow("script") << "run.sh" << false << "script";
  QTest::newRow("python") << "main.py" << false << "python";
  QTest::newRow("placeholder") << "Loading..." << false << "other";
}

void TestDirectoryTree::decoration() {
  QFETCH(QString, name);
  QFETCH(bool, is_folder);
  QFETCH(QString, icon);
  auto& icons = icons_glbl();
  const QHash<QString, qint64> keys{{"folder", icons.folder_mini_icon().cacheKey()},
                                    {"table", icons.table_mini_icon().cacheKey()},
                                    {"xl", icons.xl_mini_icon().cacheKey()},
                                    {"tavrix", icons.tavrix_mini_icon.cacheKey()},
                                    {"notebook", icons.notebook_mini_icon().cacheKey()},
                                    {"script", icons.script_mini_icon().cacheKey()},
                                    {"python", icons.python_mini_icon().cacheKey()},
                                    {"other", icons.other_mini_icon().cacheKey()}};
  QCOMPARE(QSet<qint64>(keys.cbegin(), keys.cend()).size(), keys.size());  // real, distinct icons
  QVERIFY(!icons.folder_mini_icon().isNull());
  auto e = std::make_shared<E>(name, name, "", 10, is_folder, std::nullopt, QList<E::Ptr>(), true);
  TVXDirectoryTreeModel m(nullptr, {e});
  QCOMPARE(icon_key(m.data(m.index(0, 0), Qt::DecorationRole)), keys.value(icon));
  for (int c = 1; c < 4; ++c) QVERIFY(!m.data(m.index(0, c), Qt::DecorationRole).isValid());
}

void TestDirectoryTree::header_and_columns() {
  TVXDirectoryTreeModel m(nullptr, {folder("f", "f", {file("a", "f/a")}, true)});
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
  QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Last Modified"));
  QCOMPARE(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Size"));
  QCOMPARE(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Total Rows"));
  QVERIFY(!m.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  QCOMPARE(m.columnCount(), 4);
  QCOMPARE(m.columnCount(m.index(0, 0, m.index(0, 0))), 4);
}

void TestDirectoryTree::find_by_key_is_exact_and_case_sensitive() {
  auto deep = file("Data.csv", "top/sub/Data.csv");
  auto deep_lower = file("data.csv", "top/sub/data.csv");
  auto ab = file("ab", "ab"), xa = file("a", "x/a");
  auto hidden = file("z", "top/unlisted/z");
  auto top =
      folder("top", "top",
             {folder("sub", "top/sub", {deep, deep_lower}, true), unloaded_folder("unlisted", "top/unlisted")}, true);
  TVXDirectoryTreeModel m(nullptr, {ab, xa, top});
  auto hit = m.find_by_key("top/sub/Data.csv");
  QVERIFY(hit);
  QCOMPARE(hit->column(), 0);
  QCOMPARE(TreeModel::get_node(*hit)->ref, TreeElementPtr(deep));
  auto lower = m.find_by_key("top/sub/data.csv");
  QVERIFY(lower);
  QCOMPARE(TreeModel::get_node(*lower)->ref, TreeElementPtr(deep_lower));
  QVERIFY(!m.find_by_key("TOP/SUB/DATA.CSV"));
  QVERIFY(!m.find_by_key("a"));  // neither "ab" nor "x/a"
  QVERIFY(!m.find_by_key(hidden->key));
  auto placeholder = m.find_by_key("");  // the first element with an empty key: the placeholder
  QVERIFY(placeholder);
  QVERIFY(TreeModel::get_node(*placeholder)->ref->disabled);
  TVXDirectoryTreeModel empty(nullptr, {});
  QVERIFY(!empty.find_by_key("ab"));
}

// The owner's side of lazy loading as the file navigation does it: on expansion of a folder that needs loading,
// list it (here: at once), find the folder again by its identifier and replace its children.
void TestDirectoryTree::lazy_loading_in_a_view() {
  TVXTreeView view;
  auto lazy = unloaded_folder("lazy", "lazy");
  auto root_file = file("a.csv", "a.csv", 10);
  auto* m = new TVXDirectoryTreeModel(&view, {lazy, root_file});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.resize(600, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  QList<E::Ptr> listing{folder("inner", "lazy/inner", {E::dummy_element()}, false), file("b.py", "lazy/b.py", 5)};
  int loads = 0;
  connect(&view, &QTreeView::expanded, this, [&](const QModelIndex& index) {
    auto& e = static_cast<E&>(*TreeModel::get_node(index)->ref);
    if (!e.needs_load() || e.key != QLatin1String("lazy")) return;  // other listings are still on their way
    ++loads;
    const auto found = m->find_by_uuid(e.uuid);
    QVERIFY(found);
    e.sub_elements = listing;
    e.children_loaded = true;
    m->refresh_children(*found, listing);
  });

  const QModelIndex lazy_index = m->index(0, 0);
  QVERIFY(m->hasChildren(lazy_index));  // expandable before listing
  const QModelIndex ph = m->index(0, 0, lazy_index);
  QCOMPARE(m->data(ph, Qt::DisplayRole).toString(), QStringLiteral("Loading..."));
  QCOMPARE(m->flags(ph), Qt::ItemFlags());

  view.expand(lazy_index);
  QCOMPARE(loads, 1);
  QVERIFY(view.isExpanded(lazy_index));
  QCOMPARE(m->rowCount(lazy_index), 2);
  QCOMPARE(m->data(m->index(1, 0, lazy_index), Qt::DisplayRole).toString(), QStringLiteral("b.py"));
  QVERIFY(m->find_by_key("lazy/b.py"));

  // The new sub-folder shows its own placeholder while its listing is pending; the placeholder cannot be pressed.
  const QModelIndex inner = m->index(0, 0, lazy_index);
  view.setExpanded(inner, true);
  QCOMPARE(loads, 1);
  view.selectionModel()->clear();
  const QModelIndex inner_ph = m->index(0, 0, inner);
  QSignalSpy pressed(&view, &QAbstractItemView::pressed);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(inner_ph).center());
  QCOMPARE(pressed.count(), 0);
  QVERIFY(!view.selectionModel()->hasSelection());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(m->index(1, 0)).center());
  QCOMPARE(pressed.count(), 1);
  QCOMPARE(view.currentIndex().row(), 1);
}

void TestDirectoryTree::total_rows_and_delete_through_key() {
  auto a = file("a.csv", "d/a.csv", 10), b = file("b.csv", "d/b.csv", 10), c = file("c.csv", "d/c.csv", 10);
  TVXDirectoryTreeModel m(nullptr, {folder("d", "d", {a, b, c}, true)});
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  auto hit = m.find_by_key("d/b.csv");
  QVERIFY(hit);
  static_cast<E&>(*TreeModel::get_node(*hit)->ref).total_rows = 1500;
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  m.reset_data();
  QVERIFY(changed.count() > 0);
  QCOMPARE(m.data(hit->siblingAtColumn(3), Qt::DisplayRole).toString(), QStringLiteral("~2K"));
  m.delete_node(*m.find_by_key("d/a.csv"));
  auto c_hit = m.find_by_key("d/c.csv");
  QVERIFY(c_hit);
  QCOMPARE(c_hit->row(), 1);
  QCOMPARE(m.parent(*c_hit), m.index(0, 0));
  QCOMPARE(m.rowCount(m.index(0, 0)), 2);
}

QTEST_MAIN(TestDirectoryTree)
#include "tst_directory_tree.moc"
