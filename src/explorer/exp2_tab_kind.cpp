#include "explorer/exp2_tab_kind.h"

#include "explorer/exp2_tab.h"
#include "shell/tab_kind_registry.h"

namespace {

class Exp2TabFactory : public ExploreTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabSpec& spec) const override {
    return Exp2Tab::create_tab(spec.tab_id, spec.tab_name);
  }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const Exp2Tab*>(tab) != nullptr; }
  void connect_explore2_ok(Tab* tab, ResultHandler handler) const override {
    if (auto* explore = dynamic_cast<Exp2Tab*>(tab)) explore->events->connect_explore2_ok(std::move(handler));
  }
};

}  // namespace

void register_exp2_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::EXPLORE, std::make_unique<Exp2TabFactory>());
}
