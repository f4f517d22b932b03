/*
 * Holds a single explorer pane for the given task, in a layout without margins so that the pane
 * reaches the tab's edges.
 */
#include "explorer/explore2_tab_widget.h"

#include "explorer/exp2_widget.h"

Explore2TabWidget::Explore2TabWidget(QWidget* parent, const Explore2Task& explore2_task) : QWidget(parent) {
  setObjectName(QStringLiteral("explore2_tab_widget"));
  primary_h_layout = new QHBoxLayout(this);
  primary_h_layout->setObjectName(QStringLiteral("primary_h_layout"));
  primary_h_layout->setContentsMargins(0, 0, 0, 0);
  explorer_widget = new Exp2Widget(this, explore2_task);
  primary_h_layout->addWidget(explorer_widget);
}
