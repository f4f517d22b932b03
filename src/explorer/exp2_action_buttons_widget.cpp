/*
 * Builds the OK/Cancel row from its form and passes the button box's accepted and rejected signals
 * on to the events object, where subscribers listen.
 */
#include "explorer/exp2_action_buttons_widget.h"

#include <QPushButton>

#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_explorer_actions.h"

Exp2ActionButtonsWidget::Exp2ActionButtonsWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_ExplorerActionsForm) {
  ui->setupUi(this);
  events = std::make_unique<Exp2ActionButtonsWidgetEvents>();
  // Needs both the form's button box and events, since the handlers dereference events on each
  // press.
  _create_event_handlers();
  hide();
}

Exp2ActionButtonsWidget::~Exp2ActionButtonsWidget() = default;

void Exp2ActionButtonsWidget::set_ok_button_text(const QString& ok_button_text) {
  // button() gives null when the box has no OK button, and the text is then dropped.
  if (QPushButton* ok = ui->button_box->button(QDialogButtonBox::Ok)) ok->setText(ok_button_text);
}

void Exp2ActionButtonsWidget::_create_event_handlers() {
  connect(ui->button_box, &QDialogButtonBox::accepted, this, &Exp2ActionButtonsWidget::_on_ok);
  connect(ui->button_box, &QDialogButtonBox::rejected, this, &Exp2ActionButtonsWidget::_on_cancel);
}

void Exp2ActionButtonsWidget::_on_ok() { events->on_ok(); }

void Exp2ActionButtonsWidget::_on_cancel() { events->on_cancel(); }
