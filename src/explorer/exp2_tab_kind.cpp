#include "explorer/exp2_tab_kind.h"

#include "explorer/exp2_tab.h"
#include "shell/tab_kind_registry.h"

void register_exp2_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::EXPLORE, std::make_unique<TabFactoryOf<Exp2Tab>>([](const TabSpec& spec) {
                           return Tab::create<Exp2Tab>(spec.tab_id, spec.tab_name);
                         }));
}
