/*
 * Runs the explorer dialog modally for the task and returns its result only if the user accepted
 * and the result really is a model choice.
 */
#include "explorer/explorer_model_chooser.h"

#include "explorer/exp2_dialog.h"

std::shared_ptr<Explore2ModelResult> ExplorerModelChooser::choose_model(QWidget* parent, const Explore2Task& task) {
  Exp2Dialog dialog(parent, task);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return std::dynamic_pointer_cast<Explore2ModelResult>(dialog.explore2_result);
}
