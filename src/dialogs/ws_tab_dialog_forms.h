#pragma once

#include "worksheet/ws_tab_dialogs.h"

// Installs the worksheet commands' dialogs. The snippet dialog is not in this build yet: it says so and answers
// "cancelled".
void register_ws_tab_dialogs(WSTabDialogs& dialogs);
