#include "explorer/exp2_widget_mgr.h"

Exp2WidgetMgr::Exp2WidgetMgr(Exp2Widget* explorer_widget, const Explore2Task& explore2_task)
    : explorer_widget(explorer_widget), explore2_task(explore2_task), events(new Exp2WidgetMgrEvents) {}

void Exp2WidgetMgr::initialize(bool inside_a_dialog) {
  // No connection lists to read and no default connection to open in this build.
  Q_UNUSED(inside_a_dialog);
}

void Exp2WidgetMgr::delete_() {
  _deleted = true;
  events->disconnect_all();
}
