/*
 * Passes the registry it is given to the registration function of each tab family; a new family
 * needs its own call here before the shell can open its tabs.
 */
#include "tab_kinds.h"

#include "cloud/cloud_tab_kind.h"
#include "explorer/exp2_tab_kind.h"
#include "shell/tab_kind_registry.h"
#include "tabs/tabs_registration.h"
#include "worksheet/ws_tab_kind.h"

void register_tab_kinds(TabKindRegistry& registry) {
  register_ws_tab_kind(registry);
  register_exp2_tab_kind(registry);
  register_chart_tab_kind(registry);
  register_file_transfer_tab_kind(registry);
  register_profile_tab_kind(registry);
  register_code_tab_kind(registry);
  register_web_page_tab_kinds(registry);
  register_ext_svc_tab_kind(registry);
  register_cloud_tab_kind(registry);
}
