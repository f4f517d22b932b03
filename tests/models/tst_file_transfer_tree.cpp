/*
 * Checks the four-column model that shows files with their size, modification time and percentage
 * transferred. Progress enters as a path and a byte count, the model finds the element by path,
 * adds the bytes and resets itself so that views read the new percentage. Completion and the
 * clearing of progress look at root elements only, which several tests pin down with nested trees.
 * Because a progress report resets the model, indexes have to be fetched again after it.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/text_util.h"
#include "models/tvx_file_transfer_tree_model.h"
#include "models/tvx_tree_view.h"

using E = TVXFileTransferTreeElement;

namespace {
// The modification time is the same for all elements made here, and display_roles repeats the
// number to work out the text it expects.
E::Ptr f(const QString& path, qint64 size, QList<E::Ptr> subs = {}) {
  return std::make_shared<E>(path, size, 1706709909.0, std::move(subs));
}
}  // namespace

class TestFileTransferTree : public QObject {
  Q_OBJECT
 private slots:
  void completed_percentage_data();
  void completed_percentage();
  void display_roles();
  void progress_reports();
  void reports_for_unknown_and_duplicate_paths();
  void reset_rates_and_all_completed();
  void shown_in_a_view_with_tester();
};

void TestFileTransferTree::completed_percentage_data() {
  QTest::addColumn<qint64>("size");
  QTest::addColumn<qint64>("done");
  QTest::addColumn<int>("percent");
  // A size of zero counts as fully transferred, which also avoids a division by zero.
  QTest::newRow("empty file") << qint64(0) << qint64(0) << 100;
  QTest::newRow("1 of 3") << qint64(3) << qint64(1) << 33;
  // The quotient is formed first and then cut to an integer: 29 / 100 * 100 gives 28.999... in
  // floating point, hence 28. Multiplying first would give 29 and fail this row.
  QTest::newRow("29 of 100 (divide first)") << qint64(100) << qint64(29) << 28;
  QTest::newRow("57 of 100") << qint64(100) << qint64(57) << 56;
  QTest::newRow("all") << qint64(100) << qint64(100) << 100;
  // The result is not capped at 100.
  QTest::newRow("more than the size") << qint64(100) << qint64(150) << 150;
}

void TestFileTransferTree::completed_percentage() {
  QFETCH(qint64, size);
  QFETCH(qint64, done);
  auto e = f("x", size);
  e->increment_completed_size(done);
  QTEST(e->completed_percentage(), "percent");
}

void TestFileTransferTree::display_roles() {
  auto e = f("/data/a.csv", 2048);
  auto empty = f("/data/empty", 0);
  TVXFileTransferTreeModel m(nullptr, {e, empty});
  QCOMPARE(m.data(m.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("/data/a.csv"));
  QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), TextUtil::bytes_to_text(2048));
  // An empty file shows a blank size, although its percentage column reads 100.
  QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QString());
  QCOMPARE(m.data(m.index(1, 3), Qt::DisplayRole).toInt(), 100);
  const QDateTime local = QDateTime::fromSecsSinceEpoch(1706709909);
  const QString modified = m.data(m.index(0, 2), Qt::DisplayRole).toString();
  // The expected text is built from local time and the default locale, so the comparison holds in
  // any time zone or language.
  QCOMPARE(modified, QLocale().toString(local, QLocale::ShortFormat));
  // The path is available from whichever column was hit, not just from the first.
  for (int c = 0; c < 4; ++c) QCOMPARE(m.data(m.index(0, c), Qt::WhatsThisRole).toString(), e->file_path);
  QVERIFY(!m.data(m.index(0, 0), Qt::DecorationRole).isValid());
  QCOMPARE(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Completed %"));
  QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("File Path"));
  QVERIFY(!m.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  QCOMPARE(m.columnCount(m.index(0, 0)), 4);
}

void TestFileTransferTree::progress_reports() {
  auto e = f("/a", 100);
  TVXFileTransferTreeModel m(nullptr, {e});
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  m.increment_completed_size("/a", 40);
  QCOMPARE(m.data(m.index(0, 3), Qt::DisplayRole).toInt(), 40);
  QVERIFY(!m.all_completed());
  m.increment_completed_size("/a", 60);
  QCOMPARE(m.data(m.index(0, 3), Qt::DisplayRole).toInt(), 100);
  QVERIFY(m.all_completed());
  // One reset for each of the two reports. The byte counts add up, 40 and then 60, and do not
  // replace one another.
  QCOMPARE(reset.count(), 2);
}

void TestFileTransferTree::reports_for_unknown_and_duplicate_paths() {
  // Three elements share one path, and the one that was placed deepest must win, because it sits
  // under the first root.
  auto first = f("/dup", 100), child = f("/dup", 100), second = f("/dup", 100);
  auto parent = f("/dir", 0, {child});
  TVXFileTransferTreeModel m(nullptr, {parent, first, second});
  QSignalSpy reset(&m, &QAbstractItemModel::modelAboutToBeReset);
  // A path that is not in the tree changes nothing and must not start a reset.
  m.increment_completed_size("/nowhere", 10);
  QCOMPARE(reset.count(), 0);
  m.increment_completed_size("/dup", 10);  // depth-first: the child of the first root comes first
  QCOMPARE(child->completed_size, 10);
  QCOMPARE(first->completed_size, 0);
  // Paths are matched with regard to case.
  QVERIFY(!m.find_by_file_path("/DUP"));

  TVXFileTransferTreeModel empty(nullptr, {});
  QVERIFY(!empty.find_by_file_path("/a"));
  empty.increment_completed_size("/a", 1);
  // With no roots there is nothing left to transfer, so the answer is true.
  QVERIFY(empty.all_completed());
  QCOMPARE(empty.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Size"));
}

void TestFileTransferTree::reset_rates_and_all_completed() {
  auto child = f("/d/c", 10);
  // This root has size 0 and counts as complete from the start, so only "/e" holds all_completed()
  // back.
  auto root = f("/d", 0, {child});
  auto other = f("/e", 10);
  TVXFileTransferTreeModel m(nullptr, {root, other});
  QVERIFY(!m.all_completed());
  m.increment_completed_size("/e", 10);
  m.increment_completed_size("/d/c", 3);
  QVERIFY(m.all_completed());  // roots only: the child's progress does not count
  // Clears the roots only: "/e" goes from 10 back to 0, while the child keeps its 3 bytes.
  m.reset_file_transfer_rates();
  QCOMPARE(other->completed_size, 0);
  QCOMPARE(child->completed_size, 3);
  QVERIFY(!m.all_completed());
}

void TestFileTransferTree::shown_in_a_view_with_tester() {
  TVXTreeView view;
  auto* m = new TVXFileTransferTreeModel(&view, {f("/a", 10), f("/b", 20, {f("/b/c", 5)})});
  QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  view.setModel(m);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.expandAll();
  m->increment_completed_size("/b/c", 5);
  // The report went to the child of the second root: 5 of 5 bytes, read from column 3 through a
  // freshly made index.
  QCOMPARE(m->data(m->index(0, 3, m->index(1, 0)), Qt::DisplayRole).toInt(), 100);
  m->add_child(m->index(0, 0), f("/a/x", 1));
  QCOMPARE(m->rowCount(m->index(0, 0)), 1);
  // Removes "/b" together with its child, and the reset that follows must not bring it back.
  m->delete_node(m->index(1, 0));
  QCOMPARE(m->rowCount(), 1);
  m->reset_file_transfer_rates();
  QCOMPARE(m->rowCount(), 1);
}

QTEST_MAIN(TestFileTransferTree)
#include "tst_file_transfer_tree.moc"
