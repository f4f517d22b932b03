/*
 * Builds the key box from its form and hides it; Exp2SelectedKeyWidgetMgr shows it and reads its
 * text.
 */
#include "explorer/exp2_selected_key_widget.h"

#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_explorer_selected_key.h"

Exp2SelectedKeyWidget::Exp2SelectedKeyWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_ExplorerSelectedKeyForm) {
  ui->setupUi(this);
  _create_event_handlers();
  hide();
}

Exp2SelectedKeyWidget::~Exp2SelectedKeyWidget() = default;
