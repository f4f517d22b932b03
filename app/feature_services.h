#pragma once

// Installs the implementations behind the interfaces that lower folders call (worksheet dialogs, source and model
// choosers, worker source, Cloud Worker services); called once at start-up, beside register_tab_kinds.
void install_feature_services();
