#pragma once

class TabKindRegistry;

// Registers the worksheet tab as the registry's worksheet kind: creating one, recognising one, its worksheet
// manager and its activity log.
void register_ws_tab_kind(TabKindRegistry& registry);
