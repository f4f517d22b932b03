/*
 * Plugs the Explore tab into the tab registry and turns a confirmed pick into the opening of a
 * worksheet. The factory creates and recognises the tab, and it wraps the caller's handler so that
 * a pick passes through explore_result_opening before the handler sees it.
 */
#include "explorer/exp2_tab_kind.h"

#include "explorer/exp2_tab.h"
#include "foundation/explore2_result.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "worksheet/ws_tab_request.h"

TabOpening explore_result_opening(const Explore2Result& picked) {
  // A null conn_conf makes this cast null too, so the name below falls through to an empty string.
  const auto* local = dynamic_cast<const tavrixcore::LocalFileConnConf*>(picked.conn_conf.get());
  // Made session-unique when the tab is made; the name in full stays for the tab's full_name().
  const QString name = local              ? TabManager::_tab_name_base_of_file_path(local->file_path)
                       : picked.conn_conf ? picked.conn_conf->friendly_desc()
                                          : QString();
  return worksheet_tab_opening(picked.conn_conf, name, picked.node, picked.eng_conf, picked.sampling_settings);
}

namespace {

class Exp2TabFactory : public ExploreTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabOpening& opening) const override {
    return Exp2Tab::create_tab(*opening.tab_id, opening.tab_name);
  }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const Exp2Tab*>(tab) != nullptr; }
  void connect_explore2_ok(Tab* tab, OpeningHandler handler) const override {
    auto* explore = dynamic_cast<Exp2Tab*>(tab);
    if (!explore) return;
    // The lambda keeps its own copy of handler because the connection outlives this call. A result
    // of another type is dropped silently.
    explore->events->connect_explore2_ok([handler](const std::shared_ptr<Explore2ResultBase>& result) {
      if (const auto* picked = dynamic_cast<const Explore2Result*>(result.get()))
        handler(explore_result_opening(*picked));
    });
  }
};

}  // namespace

void register_exp2_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::EXPLORE, std::make_unique<Exp2TabFactory>());
}
