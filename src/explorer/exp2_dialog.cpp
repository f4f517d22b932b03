/*
 * Hosts the explorer in a dialog and keeps its result for the caller. The coordinator's OK event
 * ends in _on_ok() and its cancel event in reject(); both shut the coordinator down through
 * _delete_widget_mgr() before the base class closes the dialog.
 */
#include "explorer/exp2_dialog.h"

#include <QMainWindow>

#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

namespace {

QString title_of(Explore2Mode mode) {
  switch (mode) {
    case Explore2Mode::SELECT_PATH:
      return QStringLiteral("Data Input Connection");
    case Explore2Mode::SAVE:
      return QStringLiteral("Data Output Connection");
    case Explore2Mode::LOAD:
      return QStringLiteral("Data Load Connection");
    case Explore2Mode::SELECT_MODEL:
      return QStringLiteral("Select Model");
    case Explore2Mode::SELECT_MODEL_PATH:
      return QStringLiteral("Select Model or Model prefix");
  }
  // Reached for a mode outside the enumerators; the constructor logs the empty title as an unknown
  // task and sets no window title.
  return {};
}

}  // namespace

Exp2Dialog::Exp2Dialog(QWidget* parent, const Explore2Task& explore2_task)
    : TVXDialog(parent), explore2_task(explore2_task) {
  const QString title = title_of(explore2_task.mode);
  if (title.isEmpty())
    logger().error(QStringLiteral("Unknown task ") + QString::number(static_cast<int>(explore2_task.mode)));
  else
    setWindowTitle(title);

  explorer_widget = new Exp2Widget(this, explore2_task);
  primary_h_layout = new QHBoxLayout(this);
  primary_h_layout->setObjectName(QStringLiteral("primary_h_layout"));
  primary_h_layout->setContentsMargins(0, 0, 0, 0);
  primary_h_layout->addWidget(explorer_widget);

  explorer_widget_mgr = std::make_unique<Exp2WidgetMgr>(explorer_widget, explore2_task);
  explorer_widget_mgr->initialize(true);
  // Connected after initialize(), so an OK or cancel raised while initialising would not reach the
  // dialog.
  _register_events();

  setWindowIcon(icons().explore_icon);
  // No main window yet (a dialog opened before start-up ends): the fallback size.
  const QMainWindow* mainwnd = session_state().mainwnd;
  resize(size_for(mainwnd ? mainwnd->size() : QSize()));
}

Exp2Dialog::~Exp2Dialog() {
  // Still set only when the dialog is destroyed without having been closed; the unique_ptr then
  // frees the coordinator itself.
  if (explorer_widget_mgr) explorer_widget_mgr->delete_();
}

// A 1920x1080 main window gives 1720, which is over 1600 and becomes 1100, and 880, which is kept.
// An invalid QSize() is -1 by -1, so both sides fall back: 1100x600.
QSize Exp2Dialog::size_for(const QSize& main_window_size) {
  int width = main_window_size.width() - 200;
  if (width < 600 || width > 1600) width = 1100;
  int height = main_window_size.height() - 200;
  if (height < 400 || height > 1200) height = 600;
  return {width, height};
}

void Exp2Dialog::reject() {
  _delete_widget_mgr();
  TVXDialog::reject();
}

void Exp2Dialog::_register_events() {
  explorer_widget_mgr->events->connect_ok(this, [this](const auto& result) { _on_ok(result); });
  explorer_widget_mgr->events->connect_cancel(this, [this] { reject(); });
}

void Exp2Dialog::_on_ok(const std::shared_ptr<Explore2ResultBase>& result) {
  // Stored before accept(), because the caller reads it as soon as exec() returns.
  explore2_result = result;
  _delete_widget_mgr();
  accept();
}

void Exp2Dialog::_delete_widget_mgr() {
  if (!explorer_widget_mgr) return;
  explorer_widget_mgr->delete_();
  // Freed once control is back in the event loop: this may run inside the coordinator's own signal.
  explorer_widget_mgr.release()->deleteLater();
}
