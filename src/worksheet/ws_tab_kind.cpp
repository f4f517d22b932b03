#include "worksheet/ws_tab_kind.h"

#include "shell/tab_kind_registry.h"
#include "worksheet/ws_tab.h"

namespace {

class WSTabFactory : public WorksheetTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabSpec& spec) const override {
    std::optional<tavrixcore::SamplingSettings> settings;
    if (spec.sampling_settings) settings = *spec.sampling_settings;
    return Tab::create<WSTab>(spec.tab_id, spec.tab_name, spec.conn_conf, spec.node, spec.eng_conf, settings);
  }
  bool is_kind_of(const Tab* tab) const override { return qobject_cast<const WSTab*>(tab) != nullptr; }
  std::shared_ptr<tavrixcore::WorksheetManager> wsm_of(Tab* tab) const override {
    auto* ws_tab = qobject_cast<WSTab*>(tab);
    return ws_tab ? ws_tab->wsm() : nullptr;
  }
  void add_sys_log_success(Tab* tab, const QString& text) const override {
    if (auto* ws_tab = qobject_cast<WSTab*>(tab)) ws_tab->wsm()->add_sys_log_success(text);
  }
};

}  // namespace

void register_ws_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::WORKSHEET, std::make_unique<WSTabFactory>());
}
