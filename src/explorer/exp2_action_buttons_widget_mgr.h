#pragma once

#include <QPointer>

#include "explorer/exp2_action_buttons_widget.h"
#include "foundation/explore2_task.h"

namespace tavrixcore {
class Logger;
}

// Drives a page's OK/Cancel row from the explorer task: the task's OK text, and shown at once only when the
// explorer chooses a save target. Keeps no state of its own, so a new manager may take over the same row.
class Exp2ActionButtonsWidgetMgr {
 public:
  Exp2ActionButtonsWidgetMgr(Exp2ActionButtonsWidget* action_buttons_widget, const Explore2Task& explore2_task);

  void show();
  void hide();

  tavrixcore::Logger* logger = nullptr;
  QPointer<Exp2ActionButtonsWidget> action_buttons_widget;
  Explore2Task explore2_task;

 private:
  void _initialize();
};
