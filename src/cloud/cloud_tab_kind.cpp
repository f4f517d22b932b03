/*
 * Registers a factory that builds the Cloud Workers tab in the READY state; it dereferences the
 * opening's tab id, so one must be set.
 */
#include "cloud/cloud_tab_kind.h"

#include "cloud/cloud_tab.h"
#include "shell/tab_kind_registry.h"

void register_cloud_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::CLOUD_WORKERS,
                         std::make_unique<TabFactoryOf<CloudTab>>([](const TabOpening& opening) {
                           return Tab::create<CloudTab>(*opening.tab_id, opening.tab_name, TabState::READY);
                         }));
}
