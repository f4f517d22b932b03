#pragma once

class TabKindRegistry;

// Registers every kind of tab the application opens; called once before the main window is built.
void register_tab_kinds(TabKindRegistry& registry);
