#include "cloud/cloud_tab_kind.h"

#include "cloud/cloud_tab.h"
#include "shell/tab_kind_registry.h"

void register_cloud_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::CLOUD_WORKERS, std::make_unique<TabFactoryOf<CloudTab>>([](const TabSpec& spec) {
                           return Tab::create<CloudTab>(spec.tab_id, spec.tab_name, TabState::READY);
                         }));
}
