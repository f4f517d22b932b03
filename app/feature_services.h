#pragma once

// Installs the implementations behind the interfaces that lower folders call (worksheet dialogs, source and model
// choosers, worker source, Cloud Worker services, the explorer's service page views); called once at start-up, beside
// register_tab_kinds.
void install_feature_services();
