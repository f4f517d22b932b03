#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QTableView>
#include <QtTest>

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

// Selects the column by its header and sorts the worksheet on it with the Sort Ascending (Ctrl+Down) or Sort
// Descending (Ctrl+Up) key, then waits until the tab is ready with that sort as its last step; false when the
// grid shows no such column or the sort is not there after 30 s.
inline bool sort_by(WSTab& tab, const QString& column, bool ascending = true) {
  if (!click_header(tab, column)) return false;
  if (tab.get_selected_columns(false) != QStringList{column}) return false;
  if (!press(tab, ascending ? QStringLiteral("Ctrl+Down") : QStringLiteral("Ctrl+Up"))) return false;
  return tavrix_test::wait_until(
      [&] {
        const auto ws = tab.wsm()->ws();
        if (!tab.ready() || !ws || ws->step_list().isEmpty()) return false;
        const tavrixcore::Step last = ws->step_list().last();
        return last.step_type == tavrixcore::StepType::SORT &&
               last.step_params.value(tavrixcore::StepParam::COLUMN_LIST).toStringList() == QStringList{column};
      },
      30000);
}

}  // namespace ws_grid
