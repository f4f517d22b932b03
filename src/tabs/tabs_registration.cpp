#include "tabs/tabs_registration.h"

#include "shell/tab_kind_registry.h"
#include "shell/tab_payloads.h"
#include "tabs/code_tab.h"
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
        const auto* chart = spec.payload_as<ChartTabPayload>();
        auto* sheet = chart ? dynamic_cast<WSTab*>(chart->parent_tab) : nullptr;
        if (!sheet) throw tavrixcore::InvalidInputError(QStringLiteral("A chart needs the worksheet it belongs to"));
        const auto ws = sheet->wsm() ? sheet->wsm()->ws() : nullptr;
        tavrixcore::DataFramePtr df = ws ? ws->df() : nullptr;
        if (!df)
          throw tavrixcore::InvalidInputError(
              QStringLiteral("Worksheet '%1' has no data to chart").arg(sheet->tab_name()));
        return Tab::create<GraphTab>(spec.tab_id, spec.tab_name, df, sheet->tab_name(), df->columns(),
                                     df->dtype_names(), sheet->get_selected_columns(false, false),
                                     chart->layer_struct ? *chart->layer_struct : QVariantList(), chart->graph_title);
      }));
}

void register_file_transfer_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(
      TabKind::FILE_TRANSFER, std::make_unique<TabFactoryOf<FileTransferTab>>([](const TabSpec& spec) {
        const auto* transfer = spec.payload_as<FileTransferTabPayload>();
        if (!transfer || !transfer->file_transfer_def)
          throw tavrixcore::InvalidInputError(QStringLiteral("A file transfer needs its request"));
        return Tab::create<FileTransferTab>(spec.tab_id, spec.tab_name, transfer->file_transfer_def, TabState::READY);
      }));
}

void register_profile_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::PROFILE, std::make_unique<TabFactoryOf<ProfileTab>>([](const TabSpec& spec) {
                           const auto* profile = spec.payload_as<ProfileTabPayload>();
                           if (!profile)
                             throw tavrixcore::InvalidInputError(QStringLiteral("A profile tab needs its profile"));
                           return Tab::create<ProfileTab>(spec.tab_id, spec.tab_name, profile->node,
                                                          profile->profile_uuid);
                         }));
}

namespace {

class CodeTabKind : public CodeTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabSpec& spec) const override {
    const auto* code = spec.payload_as<CodeTabPayload>();
    auto* sheet = code ? qobject_cast<WSTab*>(code->parent_tab) : nullptr;
    if (!sheet) throw tavrixcore::InvalidInputError(QStringLiteral("A code tab needs the worksheet it belongs to"));
    const std::optional<QString> initial =
        code->initial_code_block.isEmpty() ? std::nullopt : std::optional<QString>(code->initial_code_block);
    return Tab::create<CodeTab>(spec.tab_id, spec.tab_name, sheet, code->mode, initial);
  }
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const CodeTab*>(tab) != nullptr; }
  bool is_sql(const Tab* tab) const override {
    const auto* code = dynamic_cast<const CodeTab*>(tab);
    return code && code->is_sql;
  }
};

}  // namespace

void register_code_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::CODE, std::make_unique<CodeTabKind>());
}
