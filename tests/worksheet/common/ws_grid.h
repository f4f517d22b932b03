#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "dialogs/filter_dialog.h"
#include "models/tvxtm.h"
#include "support/test_support.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

// Drives a worksheet tab's grid as the user does: clicks on cells and header sections, keys, and the tab's
// commands by their action names.
namespace ws_grid {

// The grid column whose header reads name, after the arrows of a sort in force; -1 when none does.
inline int column_of(WSTab& tab, const QString& name) {
  for (int c = 0; c < tab.grid_model->columnCount(); ++c) {
    QString text = tab.grid_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    while (text.startsWith(TVXTM::ARROW_ASCENDING) || text.startsWith(TVXTM::ARROW_DESCENDING)) text.remove(0, 1);
    if (text == name) return c;
  }
  return -1;
}

inline void click_cell(WSTab& tab, int row, int col) {
  QTableView* view = tab.ui->table_view;
  const QRect cell = view->visualRect(tab.grid_model->index(row, col));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

inline void click_header(WSTab& tab, int col, Qt::KeyboardModifiers keys = {}) {
  QHeaderView* header = tab.ui->table_view->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, keys, at);
}

// A click on the header of the column of that name; false when the grid shows no such column.
inline bool click_header(WSTab& tab, const QString& name, Qt::KeyboardModifiers keys = {}) {
  const int col = column_of(tab, name);
  if (col < 0) return false;
  click_header(tab, col, keys);
  return true;
}

// The key sequence pressed in the grid, its window made active first (a closed dialog may leave none active);
// false when the window does not become active.
inline bool press(WSTab& tab, const QString& keys) {
  QWidget* window = tab.ui->table_view->window();
  QApplication::setActiveWindow(window);
  if (!QTest::qWaitForWindowActive(window)) return false;
  tab.ui->table_view->setFocus(Qt::OtherFocusReason);
  QTest::keySequence(tab.ui->table_view, QKeySequence(keys));
  return true;
}

// A click on the tab's own tab in the window's tab bar, as the user switches to it; false when the tab sits in no
// tab widget or does not become current.
inline bool show_tab(WSTab& tab) {
  QTabWidget* holder = nullptr;
  for (QWidget* w = tab.tab_widget->parentWidget(); w && !holder; w = w->parentWidget())
    holder = qobject_cast<QTabWidget*>(w);
  if (!holder) return false;
  const int index = holder->indexOf(tab.tab_widget);
  if (index < 0) return false;
  if (holder->currentIndex() != index) {
    QTabBar* bar = holder->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  return tavrix_test::wait_until([&] { return holder->currentIndex() == index; }, 10000);
}

// Picks the tab's command of that action name from its menu, the tab made current first; false when the tab has
// no such enabled entry.
inline bool choose(WSTab& tab, const QString& action_name) {
  if (!show_tab(tab)) return false;
  for (const auto& a : tab.tab_action_list) {
    if (a->name != action_name || !a->popup_action || !a->popup_action->isEnabled()) continue;
    a->popup_action->trigger();
    return true;
  }
  return false;
}

// Waits until the tab is ready with a last step that done accepts; false after 30 s.
inline bool wait_for_last_step(WSTab& tab, const std::function<bool(const tavrixcore::Step&)>& done) {
  return tavrix_test::wait_until(
      [&] {
        const auto ws = tab.wsm()->ws();
        return tab.ready() && ws && !ws->step_list().isEmpty() && done(ws->step_list().last());
      },
      30000);
}

// Selects the column by its header and presses the Sort Ascending (Ctrl+Down) or Sort Descending (Ctrl+Up) key;
// the step is then under way. False when the grid shows no such column or the click selects another set.
inline bool start_sort(WSTab& tab, const QString& column, bool ascending = true) {
  if (!show_tab(tab) || !click_header(tab, column)) return false;
  if (tab.get_selected_columns(false) != QStringList{column}) return false;
  return press(tab, ascending ? QStringLiteral("Ctrl+Down") : QStringLiteral("Ctrl+Up"));
}

// Sorts the worksheet on the column as start_sort does, then waits until the tab is ready with that sort as its
// last step; false when the sort could not start or is not there after 30 s.
inline bool sort_by(WSTab& tab, const QString& column, bool ascending = true) {
  return start_sort(tab, column, ascending) && wait_for_last_step(tab, [&](const tavrixcore::Step& last) {
           return last.step_type == tavrixcore::StepType::SORT &&
                  last.step_params.value(tavrixcore::StepParam::COLUMN_LIST).toStringList() == QStringList{column};
         });
}

// Opens the Filter dialog with its key (Ctrl+F) from the tab made current; false when the key cannot be pressed.
inline bool open_filter(WSTab& tab) { return show_tab(tab) && press(tab, QStringLiteral("Ctrl+F")); }

// Opens the Filter dialog as open_filter does, types expression into the filter box and presses OK; the step
// is then under way. False when no filter dialog shows, or when it stays open (the text does not compile): it is
// then cancelled.
inline bool start_filter(WSTab& tab, const QString& expression) {
  bool answered = false, accepted = false;
  QPointer<QTimer> timer = new QTimer(tab.ui->table_view);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    auto* dialog = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    answered = true;
    dialog->ui.filterTextEdit->setPlainText(expression);
    dialog->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    accepted = !dialog->isVisible();
    if (!accepted) dialog->reject();
  });
  timer->start();
  const bool pressed = open_filter(tab);
  delete timer.data();
  return pressed && answered && accepted;
}

// Filters the worksheet through its Filter dialog as start_filter does, then waits until the tab is ready with
// that filter as its last step; false when the filter could not start or is not there after 30 s.
inline bool filter_by(WSTab& tab, const QString& expression) {
  return start_filter(tab, expression) && wait_for_last_step(tab, [&](const tavrixcore::Step& last) {
           return last.step_type == tavrixcore::StepType::RUN_FILTER &&
                  last.step_params.value(tavrixcore::StepParam::FILTER_EXPRESSION).toString() == expression;
         });
}

}  // namespace ws_grid
