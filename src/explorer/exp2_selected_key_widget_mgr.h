#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "explorer/exp2_selected_key_widget.h"
#include "foundation/explore2_task.h"

namespace tavrixcore {
class Logger;
}

// Drives a page's selected-key line: shown at once only when the explorer chooses a save target. The key is
// neither trimmed nor checked here; what it means is the page's business.
class Exp2SelectedKeyWidgetMgr {
 public:
  Exp2SelectedKeyWidgetMgr(Exp2SelectedKeyWidget* selected_key_widget, const Explore2Task& explore2_task);

  // A given key (an empty one too) replaces the text; without one the text stays.
  void show(const std::optional<QString>& key = std::nullopt);
  // The text stays for the next show.
  void hide();
  QString selected_key() const;

  tavrixcore::Logger* logger = nullptr;
  QPointer<Exp2SelectedKeyWidget> selected_key_widget;
  Explore2Task explore2_task;
};
