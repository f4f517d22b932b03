/*
 * Applies the one-line row settings to a table view; a null view is ignored.
 */
#include "models/grid_view.h"

#include <QHeaderView>
#include <QTableView>

void set_up_grid_view(QTableView* view) {
  if (!view) return;
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideRight);
  // Fixed also keeps the user from dragging a row taller.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}
