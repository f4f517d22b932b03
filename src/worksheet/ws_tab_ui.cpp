#include "worksheet/ws_tab_ui.h"

#include <QHeaderView>

#include "models/tvxtm.h"

WSTabUI::WSTabUI(QWidget* parent, int tab_id) : parent_widget(parent) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  tab_is_busy_label = new QLabel(parent);
  tab_is_busy_label->setObjectName(QStringLiteral("tab_is_busy_label_%1").arg(tab_id));
  tab_is_busy_label->setAlignment(Qt::AlignCenter);
  tab_is_busy_label->hide();
  table_view = new QTableView(parent);
  table_view->setObjectName(QStringLiteral("tableView_%1").arg(tab_id));
  table_view->setSelectionMode(QAbstractItemView::SingleSelection);
  table_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  table_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  TVXTM::set_up_grid_view(table_view);
  row_count_label = new QLabel(parent);
  row_count_label->setObjectName(QStringLiteral("row_count_label_%1").arg(tab_id));
  row_count_label->setTextFormat(Qt::RichText);
  row_count_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  row_count_label->setContentsMargins(4, 2, 4, 2);
  row_count_label->hide();
  layout->addWidget(tab_is_busy_label);
  layout->addWidget(table_view);
  layout->addWidget(row_count_label);
}
