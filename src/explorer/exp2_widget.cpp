#include "explorer/exp2_widget.h"

#include "ui_form_explorer.h"

Exp2Widget::Exp2Widget(QWidget* parent, const Explore2Task& explore2_task)
    : QWidget(parent), explore2_task(explore2_task), ui(new Ui_ExplorerForm) {
  ui->setupUi(this);
  ui->please_select_label->setText(NOT_AVAILABLE_TEXT);
}

Exp2Widget::~Exp2Widget() = default;
