#pragma once

#include <QWidget>
#include <memory>

#include "foundation/explore2_model_result.h"
#include "foundation/explore2_task.h"
#include "foundation/service_slot.h"

// Lets the user choose a model, a model version or a model prefix on the explorer's model service pages, which
// sit above the dialogs; the application installs it at start-up.
class ModelChooser : public ServiceSlot<ModelChooser> {
 public:
  virtual ~ModelChooser() = default;
  // null when cancelled
  virtual std::shared_ptr<Explore2ModelResult> choose_model(QWidget* parent, const Explore2Task& task);
};
