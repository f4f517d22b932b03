#include "explorer/exp2_worker_node_widget.h"

#include "ui_form_explorer_node.h"

Exp2WorkerNodeWidget::Exp2WorkerNodeWidget(QWidget* parent) : QWidget(parent), ui(new Ui_ExplorerNodeForm) {
  ui->setupUi(this);
}

Exp2WorkerNodeWidget::~Exp2WorkerNodeWidget() = default;
