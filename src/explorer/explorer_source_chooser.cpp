/*
 * Runs the explorer dialog modally and returns the accepted result as a copy, so the caller holds
 * nothing of the dialog; a cancel or a result of another type gives an empty optional.
 */
#include "explorer/explorer_source_chooser.h"

#include "explorer/exp2_dialog.h"

std::optional<Explore2Result> ExplorerSourceChooser::choose_data_source(QWidget* parent, const Explore2Task& task) {
  Exp2Dialog dialog(parent, task);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (auto result = std::dynamic_pointer_cast<Explore2Result>(dialog.explore2_result)) return *result;
  return std::nullopt;
}
