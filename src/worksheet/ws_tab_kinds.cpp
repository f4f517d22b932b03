/*
 * Fills the tab manager's callbacks so that it can create and query worksheet tabs through the
 * base Tab type. For a tab of another kind the casts give null: wsm_of then returns null and a log
 * line is dropped.
 */
#include "worksheet/ws_tab_kinds.h"

#include "worksheet/ws_tab.h"

void install_ws_tab_kinds(TabManager::TabKinds& tab_kinds) {
  tab_kinds.create_datasheet_tab = [](int tab_id, const QString& tab_name, TabManager::ConnConfPtr conn_conf,
                                      SignalRegistry::CloudNodePtr node, SignalRegistry::EngConfPtr eng_conf,
                                      SignalRegistry::SamplingSettingsPtr sampling_settings) -> std::unique_ptr<Tab> {
    // The settings are copied out of the pointer; a null pointer becomes an empty optional.
    std::optional<tavrixcore::SamplingSettings> settings;
    if (sampling_settings) settings = *sampling_settings;
    return Tab::create<WSTab>(tab_id, tab_name, std::move(conn_conf), std::move(node), std::move(eng_conf), settings);
  };
  tab_kinds.is_datasheet_tab = [](const Tab* tab) { return qobject_cast<const WSTab*>(tab) != nullptr; };
  tab_kinds.wsm_of = [](Tab* tab) -> TabManager::WsmPtr {
    auto* ws_tab = qobject_cast<WSTab*>(tab);
    return ws_tab ? ws_tab->wsm() : nullptr;
  };
  tab_kinds.add_sys_log_success = [](Tab* tab, const QString& text) {
    if (auto* ws_tab = qobject_cast<WSTab*>(tab)) ws_tab->wsm()->add_sys_log_success(text);
  };
}
