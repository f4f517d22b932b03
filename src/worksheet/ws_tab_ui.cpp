#include "worksheet/ws_tab_ui.h"

#include <QHeaderView>

#include "foundation/icon_manager.h"
#include "models/tvxtm.h"
#include "widgets/mini_hist.h"

WSTabUI::WSTabUI(QWidget* parent, int tab_id, std::function<void()> on_comment_entry_in)
    : parent_widget(parent), on_comment_entry(std::move(on_comment_entry_in)) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  tab_is_busy_label = new QLabel(parent);
  tab_is_busy_label->setObjectName(QStringLiteral("tab_is_busy_label_%1").arg(tab_id));
  tab_is_busy_label->setAlignment(Qt::AlignCenter);
  tab_is_busy_label->hide();
  table_view = new QTableView(parent);
  table_view->setObjectName(QStringLiteral("tableView_%1").arg(tab_id));
  table_view->setSelectionMode(QAbstractItemView::SingleSelection);
  table_view->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  table_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  TVXTM::set_up_grid_view(table_view);
  table_view->setContextMenuPolicy(Qt::CustomContextMenu);
  table_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  table_view->horizontalHeader()->setSectionsMovable(false);
  // A hidden column keeps a 1-pixel section at the right end of its run.
  table_view->horizontalHeader()->setMinimumSectionSize(0);
  table_view->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  row_count_label = new QLabel(parent);
  row_count_label->setObjectName(QStringLiteral("row_count_label_%1").arg(tab_id));
  row_count_label->setTextFormat(Qt::RichText);
  row_count_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  row_count_label->setContentsMargins(4, 2, 4, 2);
  row_count_label->hide();
  colab_widget = new QWidget(parent);
  colab_widget->setObjectName(QStringLiteral("colab_widget_%1").arg(tab_id));
  colab_widget->hide();
  mini_hist = new MiniHist(parent);
  mini_hist->setObjectName(QStringLiteral("mini_hist_%1").arg(tab_id));
  mini_hist->hide();
  mini_hist_action = new QAction(parent);
  mini_hist_action->setObjectName(QStringLiteral("mini_hist_action_%1").arg(tab_id));
  mini_hist_action->setVisible(false);
  layout->addWidget(tab_is_busy_label);
  layout->addWidget(table_view);
  layout->addWidget(row_count_label);
}

void WSTabUI::insert_actions() {
  // Fresh filter actions each time, so that each live one has exactly one connection.
  for (QPointer<QAction>* filter : {&action_filter_hist_show_low, &action_filter_hist_show_high}) {
    if (*filter) (*filter)->deleteLater();
    *filter = new QAction(icons_glbl().filter_to_show_icon(), QStringLiteral("Filter to show x"), parent_widget);
  }
  action_filter_hist_show_low->setObjectName(QStringLiteral("action_filter_hist_show_low"));
  action_filter_hist_show_high->setObjectName(QStringLiteral("action_filter_hist_show_high"));
}

void WSTabUI::remove_actions() {}

void WSTabUI::display_mini_hist() {}

void WSTabUI::hide_mini_hist() {
  if (mini_hist_action) mini_hist_action->setVisible(false);
}
