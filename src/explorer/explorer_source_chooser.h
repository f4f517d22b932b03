#pragma once

#include "dialogs/source_chooser.h"

// Chooses a source or a destination in a modal explorer dialog.
class ExplorerSourceChooser : public SourceChooser {
 public:
  std::optional<Explore2Result> choose_data_source(QWidget* parent, const Explore2Task& task) override;
};
