/*
 * Applies an explorer task to the OK/Cancel row on construction, setting the OK text and the first
 * visibility; show() and hide() can change the visibility later.
 */
#include "explorer/exp2_action_buttons_widget_mgr.h"

#include "tavrixcore/core_conf/log_manager.h"

Exp2ActionButtonsWidgetMgr::Exp2ActionButtonsWidgetMgr(Exp2ActionButtonsWidget* action_buttons_widget,
                                                       const Explore2Task& explore2_task)
    : logger(&tavrixcore::log_manager_glbl().get_logger()),
      action_buttons_widget(action_buttons_widget),
      explore2_task(explore2_task) {
  _initialize();
}

void Exp2ActionButtonsWidgetMgr::show() {
  // The QPointer turns null once the widget is destroyed, so a manager that outlives its page does
  // nothing here.
  if (action_buttons_widget) action_buttons_widget->setVisible(true);
}

void Exp2ActionButtonsWidgetMgr::hide() {
  if (action_buttons_widget) action_buttons_widget->setVisible(false);
}

void Exp2ActionButtonsWidgetMgr::_initialize() {
  if (action_buttons_widget) action_buttons_widget->set_ok_button_text(explore2_task.ok_button_text);
  if (explore2_task.can_write())
    show();
  else
    hide();
}
