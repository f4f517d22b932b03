#pragma once

#include <QHBoxLayout>
#include <memory>

#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "foundation/explore2_result_base.h"
#include "foundation/explore2_task.h"
#include "widgets/tvx_dialog.h"

// The explorer as a modal dialog for other dialogs: the caller runs exec() and, when it was accepted, reads
// explore2_result (an Explore2Result or an Explore2ModelResult, by the task's mode). Every way out (OK, Cancel,
// Escape, closing the window) takes the coordinator out of service once, so a closed dialog never again reacts
// to the explorer's events.
class Exp2Dialog : public TVXDialog {
  Q_OBJECT

 public:
  Exp2Dialog(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2Dialog() override;

  void reject() override;

  // 200 pixels less than the main window each way; a width outside 600..1600 becomes 1100 and a height outside
  // 400..1200 becomes 600 (not the nearer bound).
  static QSize size_for(const QSize& main_window_size);

  Explore2Task explore2_task;
  // None until the explorer reports OK.
  std::shared_ptr<Explore2ResultBase> explore2_result;
  Exp2Widget* explorer_widget = nullptr;
  QHBoxLayout* primary_h_layout = nullptr;
  // Null once the dialog was closed.
  std::unique_ptr<Exp2WidgetMgr> explorer_widget_mgr;

 private:
  void _register_events();
  void _on_ok(const std::shared_ptr<Explore2ResultBase>& result);
  void _delete_widget_mgr();
};
