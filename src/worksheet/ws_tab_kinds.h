#pragma once

#include "shell/tab_manager.h"

// Fills the tab manager's worksheet entries with the worksheet tab: creating one, recognising one, its
// worksheet manager and its activity log.
void install_ws_tab_kinds(TabManager::TabKinds& tab_kinds);
