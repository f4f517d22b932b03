#pragma once

class TabKindRegistry;

// Registers the Cloud Workers tab, the one tab of the Cloud Worker manager's regions and workers.
void register_cloud_tab_kind(TabKindRegistry& registry);
