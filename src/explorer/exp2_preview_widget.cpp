#include "explorer/exp2_preview_widget.h"

#include "ui_form_explorer_preview.h"

Exp2PreviewWidget::Exp2PreviewWidget(QWidget* parent) : QWidget(parent), ui(new Ui_ExplorerPreviewForm) {
  ui->setupUi(this);
  hide();
}

Exp2PreviewWidget::~Exp2PreviewWidget() = default;
