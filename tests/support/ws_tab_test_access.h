#pragma once

#include <QVariantList>
#include <optional>

#include "tavrixcore/steps/step.h"
#include "worksheet/future_action.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"

// Reaches the worksheet tab's deferred actions and the answers of its save dialog, which no public path shows
// without the later commands and a modal file dialog.
struct WSTabTestAccess {
  static void add_future_action(WSTab& tab, const FutureAction& action) { tab.core->_add_future_action(action); }
  static void handle_future_actions(WSTab& tab) { tab.core->_handle_future_actions(); }
  static qsizetype future_action_count(const WSTab& tab) { return tab.core->_future_action_list.size(); }
};
