#pragma once

#include "dialogs/model_chooser.h"

// Chooses a model, a model version or a model prefix on the models page of a modal explorer dialog.
class ExplorerModelChooser : public ModelChooser {
 public:
  // Null when the dialog was cancelled or handed back something that is not a model choice.
  std::shared_ptr<Explore2ModelResult> choose_model(QWidget* parent, const Explore2Task& task) override;
};
