/*
 * Adapts the common connection panel to local files by supplying the navigation part with the file
 * tree.
 */
#include "explorer/exp2_local_file_conn_widget.h"

#include "explorer/exp2_local_file_conn_nav_widget.h"
#include "explorer/exp2_worker_node_widget.h"

Exp2LocalFileConnWidget::Exp2LocalFileConnWidget(QWidget* parent, const Explore2Task& explore2_task)
    : Exp2ConnBaseWidget(parent, explore2_task) {}

void Exp2LocalFileConnWidget::create_widgets() {
  Exp2ConnBaseWidget::create_widgets();
  // Comes after the base call, once the common widgets have been built.
  wn_widget->hide();
}

void Exp2LocalFileConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2LocalFileConnNavWidget(parent, explore2_task);
}
