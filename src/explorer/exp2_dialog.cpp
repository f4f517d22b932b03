#include "explorer/exp2_dialog.h"

#include "foundation/icon_manager.h"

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
  return {};
}

}  // namespace

Exp2Dialog::Exp2Dialog(QWidget* parent, const Explore2Task& explore2_task)
    : TVXDialog(parent), explore2_task(explore2_task) {
  setWindowTitle(title_of(explore2_task.mode));
  setWindowIcon(icons().explore_icon);
}

int Exp2Dialog::exec() {
  alert_box.information(NOT_AVAILABLE_MSG);
  setResult(QDialog::Rejected);
  return QDialog::Rejected;
}
