/*
 * Checks that a tree view swallows mouse presses on disabled elements and that its delegate
 * declines to edit them. The mouse tests start from ShownTree, a visible window with one enabled
 * and one disabled row, send synthetic events to its viewport and then read the pressed signal,
 * the current index and the selection. The delegate test needs no window: it calls editorEvent
 * directly and compares the outcome with Qt's own delegate.
 */
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "common/simple_tree.h"
#include "models/disabled_elements_are_not_clickable_delegate.h"
#include "models/tvx_tree_view.h"

class TestTVXTreeView : public QObject {
  Q_OBJECT
 private slots:
  void construction_settings();
  void press_on_disabled_item_is_swallowed();
  void press_on_enabled_item_and_below_rows();
  void element_disabled_later_is_blocked();
  // QtTest runs this slot first and then calls the slot without the _data suffix once per row, so
  // the two names must stay paired.
  void delegate_declines_disabled_items_data();
  void delegate_declines_disabled_items();
};

namespace {
struct ShownTree {
  // The fixture keeps its own pointers to the elements, so a test can flip a flag after the model
  // is built, as element_disabled_later_is_blocked does.
  SimpleElementPtr enabled = simple("enabled");
  SimpleElementPtr disabled = simple("disabled", {}, true);
  TVXTreeView view;
  SimpleModel* model = nullptr;
  ShownTree() {
    model = new SimpleModel(&view, {enabled, disabled});
    view.setModel(model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
  }
  // visualRect gives viewport coordinates, so events at this point must go to view.viewport(), not
  // to the view itself.
  QPoint center(int row) const { return view.visualRect(model->index(row, 0)).center(); }
};
}  // namespace

void TestTVXTreeView::construction_settings() {
  TVXTreeView view;
  QCOMPARE(view.styleSheet(), QStringLiteral("QTreeView::item { padding: 2px 0; }"));
  QVERIFY(qobject_cast<DisabledElementsAreNotClickableDelegate*>(view.itemDelegate()));
  QCOMPARE(view.itemDelegate()->parent(), &view);
  auto* model = new SimpleModel(&view, {simple("a")});
  view.setModel(model);  // columns of a model set later size themselves too
  for (int c = 0; c < model->columnCount(); ++c) {
    QCOMPARE(view.header()->sectionResizeMode(c), QHeaderView::ResizeToContents);
  }
}

void TestTVXTreeView::press_on_disabled_item_is_swallowed() {
  ShownTree t;
  // This selects row 0 as well as making it current, so the press on row 1 has a state it could
  // disturb; exactly that one selected row must remain.
  t.view.setCurrentIndex(t.model->index(0, 0));
  QSignalSpy pressed(&t.view, &QAbstractItemView::pressed);
  QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, t.center(1));
  QTest::mouseRelease(t.view.viewport(), Qt::LeftButton, {}, t.center(1));
  QCOMPARE(pressed.count(), 0);
  QCOMPARE(t.view.currentIndex(), t.model->index(0, 0));
  QCOMPARE(t.view.selectionModel()->selectedRows().size(), 1);
  QVERIFY(!t.view.selectionModel()->isSelected(t.model->index(1, 0)));
}

void TestTVXTreeView::press_on_enabled_item_and_below_rows() {
  ShownTree t;
  QSignalSpy pressed(&t.view, &QAbstractItemView::pressed);
  QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.center(0));
  QCOMPARE(pressed.count(), 1);
  QCOMPARE(t.view.currentIndex(), t.model->index(0, 0));
  QVERIFY(t.view.selectionModel()->isSelected(t.model->index(0, 0)));
  // Below the last row the standard handling runs: a plain press there clears the selection.
  QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, QPoint(10, t.view.viewport()->height() - 5));
  QVERIFY(!t.view.selectionModel()->isSelected(t.model->index(0, 0)));
}

void TestTVXTreeView::element_disabled_later_is_blocked() {
  ShownTree t;
  t.enabled->disabled = true;
  t.view.selectionModel()->clear();
  QSignalSpy pressed(&t.view, &QAbstractItemView::pressed);
  QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.center(0));
  QCOMPARE(pressed.count(), 0);
  QVERIFY(!t.view.selectionModel()->hasSelection());
}

void TestTVXTreeView::delegate_declines_disabled_items_data() {
  QTest::addColumn<bool>("enabled");
  QTest::newRow("enabled item behaves like the standard delegate") << true;
  QTest::newRow("disabled checkable item is declined") << false;
}

void TestTVXTreeView::delegate_declines_disabled_items() {
  QFETCH(bool, enabled);
  QStandardItemModel model;
  auto* item = new QStandardItem("x");
  item->setCheckable(true);
  item->setCheckState(Qt::Unchecked);
  item->setEnabled(enabled);
  model.appendRow(item);
  const QModelIndex index = model.index(0, 0);
  QStyleOptionViewItem option;
  // Set for both data rows, so only the item's own flags can tell the delegate that it is
  // disabled.
  option.state = QStyle::State_Enabled;
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);

  DisabledElementsAreNotClickableDelegate ours;
  const bool handled = ours.editorEvent(&space, &model, option, index);
  // Both delegates act on the same item, so the result is saved and the box reset. Without the
  // reset the enabled row would go from Unchecked to Checked and back again, and the two states
  // would differ.
  const Qt::CheckState after_ours = item->checkState();
  item->setCheckState(Qt::Unchecked);
  // QStyledItemDelegate::editorEvent is protected; the using-declaration makes it callable here.
  struct PlainDelegate : QStyledItemDelegate {
    using QStyledItemDelegate::editorEvent;
  } plain;
  const bool plain_handled = plain.editorEvent(&space, &model, option, index);
  if (enabled) {
    QCOMPARE(handled, plain_handled);
    QCOMPARE(after_ours, item->checkState());
  } else {
    QVERIFY(!handled);
    QCOMPARE(after_ours, Qt::Unchecked);
  }
}

QTEST_MAIN(TestTVXTreeView)
#include "tst_tvx_tree_view.moc"
