#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr_events.h"
#include "foundation/explore2_task.h"

// The coordinator of one explorer pane. This build has no connection groups: the pane keeps its default page,
// and neither ok nor cancel is ever emitted by the coordinator itself.
class Exp2WidgetMgr : public QObject {
  Q_OBJECT

 public:
  Exp2WidgetMgr(Exp2Widget* explorer_widget, const Explore2Task& explore2_task);

  // inside_a_dialog: whether the pane sits in the explorer dialog (lists are then read without pop-ups).
  void initialize(bool inside_a_dialog = false);
  // Takes the coordinator out of service: nobody receives its events any more. Safe to call again.
  void delete_();
  bool is_deleted() const { return _deleted; }

  QPointer<Exp2Widget> explorer_widget;
  Explore2Task explore2_task;
  std::unique_ptr<Exp2WidgetMgrEvents> events;

 private:
  bool _deleted = false;
};
