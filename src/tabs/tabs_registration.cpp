#include "tabs/tabs_registration.h"

#include "shell/tab_kind_registry.h"
#include "tabs/file_transfer_tab.h"
#include "tabs/graph_tab.h"
#include "tabs/profile_tab.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab.h"

void register_chart_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(
      TabKind::CHART, std::make_unique<TabFactoryOf<GraphTab>>([](const TabSpec& spec) {
        auto* sheet = dynamic_cast<WSTab*>(spec.parent_tab);
        if (!sheet) throw tavrixcore::InvalidInputError(QStringLiteral("A chart needs the worksheet it belongs to"));
        const auto ws = sheet->wsm() ? sheet->wsm()->ws() : nullptr;
        tavrixcore::DataFramePtr df = ws ? ws->df() : nullptr;
        if (!df)
          throw tavrixcore::InvalidInputError(
              QStringLiteral("Worksheet '%1' has no data to chart").arg(sheet->tab_name()));
        return Tab::create<GraphTab>(spec.tab_id, spec.tab_name, df, sheet->tab_name(), df->columns(),
                                     df->dtype_names(), sheet->get_selected_columns(false, false),
                                     spec.layer_struct ? *spec.layer_struct : QVariantList(),
                                     spec.options.value(QStringLiteral("graph_title")).toString());
      }));
}

void register_file_transfer_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(
      TabKind::FILE_TRANSFER, std::make_unique<TabFactoryOf<FileTransferTab>>([](const TabSpec& spec) {
        if (!spec.file_transfer_def)
          throw tavrixcore::InvalidInputError(QStringLiteral("A file transfer needs its request"));
        return Tab::create<FileTransferTab>(spec.tab_id, spec.tab_name, spec.file_transfer_def, TabState::READY);
      }));
}

void register_profile_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::PROFILE, std::make_unique<TabFactoryOf<ProfileTab>>([](const TabSpec& spec) {
                           return Tab::create<ProfileTab>(
                               spec.tab_id, spec.tab_name, spec.node,
                               spec.options.value(QStringLiteral("profile_uuid")).toString());
                         }));
}
