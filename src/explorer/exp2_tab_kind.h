#pragma once

class TabKindRegistry;

// Registers the Explore tab as the registry's Explore kind.
void register_exp2_tab_kind(TabKindRegistry& registry);
