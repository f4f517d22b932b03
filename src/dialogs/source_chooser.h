#pragma once

#include <QWidget>
#include <optional>

#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "foundation/service_slot.h"

// Lets the user choose a data source or a destination with the explorer, which sits above the dialogs; the
// application installs it at start-up. Without it a dialog says that choosing from the explorer is not there.
class SourceChooser : public ServiceSlot<SourceChooser> {
 public:
  virtual ~SourceChooser() = default;
  // none when cancelled
  virtual std::optional<Explore2Result> choose_data_source(QWidget* parent, const Explore2Task& task);
};
