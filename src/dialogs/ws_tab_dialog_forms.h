#pragma once

#include "worksheet/ws_tab_dialogs.h"

// Installs the worksheet commands' dialogs. The steps and formula dialogs are not in this build
// yet: each says so and answers "cancelled".
void register_ws_tab_dialogs(WSTabDialogs& dialogs);
