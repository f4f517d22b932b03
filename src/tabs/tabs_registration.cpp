/*
 * Connects each tab kind to the code that builds it. Every register function hands the registry a
 * factory, which runs later, when a tab of that kind is opened. The factory reads the typed
 * payload from the opening, checks what the tab cannot do without, and passes the parts on to
 * Tab::create. Missing input raises InvalidInputError before a tab is made. The tab id is
 * dereferenced without a test, so the opening must already carry one when a factory runs.
 */
#include "tabs/tabs_registration.h"

#include "explorer/file_transfer_tab_request.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_payloads.h"
#include "shell/web_page_tab_request.h"
#include "tabs/code_tab.h"
#include "tabs/ext_svc_tab.h"
#include "tabs/file_transfer_tab.h"
#include "tabs/graph_tab.h"
#include "tabs/help_tab.h"
#include "tabs/profile_tab.h"
#include "tabs/web_page_tab.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/profile_tab_request.h"
#include "worksheet/ws_tab.h"

// The chart takes its data from the worksheet tab named in the payload, so the factory follows the
// chain from parent tab to worksheet manager, worksheet and data frame. Each link may be null, and
// the two errors tell a missing worksheet tab from a worksheet without data.
void register_chart_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(
      TabKind::CHART, std::make_unique<TabFactoryOf<GraphTab>>([](const TabOpening& opening) {
        const auto* chart = opening.payload_as<ChartTabPayload>();
        // A missing payload, a null parent and a parent of another class all end as a null sheet,
        // so the one test below covers the three cases.
        auto* sheet = chart ? dynamic_cast<WSTab*>(chart->parent_tab) : nullptr;
        if (!sheet) throw tavrixcore::InvalidInputError(QStringLiteral("A chart needs the worksheet it belongs to"));
        const auto ws = sheet->wsm() ? sheet->wsm()->ws() : nullptr;
        tavrixcore::DataFramePtr df = ws ? ws->df() : nullptr;
        if (!df)
          throw tavrixcore::InvalidInputError(
              QStringLiteral("Worksheet '%1' has no data to chart").arg(sheet->tab_name()));
        // Columns, type names and selection are read at the moment of opening. A payload without a
        // layer structure gives the chart an empty list.
        return Tab::create<GraphTab>(*opening.tab_id, opening.tab_name, df, sheet->tab_name(), df->columns(),
                                     df->value_type_names(), sheet->get_selected_columns(false, false),
                                     chart->layer_struct ? *chart->layer_struct : QVariantList(), chart->graph_title);
      }));
}

void register_file_transfer_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::FILE_TRANSFER,
                         std::make_unique<TabFactoryOf<FileTransferTab>>([](const TabOpening& opening) {
                           const auto* transfer = opening.payload_as<FileTransferTabPayload>();
                           // A payload may arrive with no transfer definition in it, so both are
                           // tested; the tab is given the definition as it stands and starts in
                           // the READY state.
                           if (!transfer || !transfer->file_transfer_def)
                             throw tavrixcore::InvalidInputError(QStringLiteral("A file transfer needs its request"));
                           return Tab::create<FileTransferTab>(*opening.tab_id, opening.tab_name,
                                                               transfer->file_transfer_def, TabState::READY);
                         }));
}

// Only the payload itself is checked here. Its node and profile id go to the tab unchecked, and
// the tab's download job is what uses them.
void register_profile_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::PROFILE, std::make_unique<TabFactoryOf<ProfileTab>>([](const TabOpening& opening) {
                           const auto* profile = opening.payload_as<ProfileTabPayload>();
                           if (!profile)
                             throw tavrixcore::InvalidInputError(QStringLiteral("A profile tab needs its profile"));
                           return Tab::create<ProfileTab>(*opening.tab_id, opening.tab_name, profile->node,
                                                          profile->profile_uuid);
                         }));
}

namespace {

// A class of its own instead of the TabFactoryOf template used for the other kinds, because code
// tabs must also answer is_sql.
class CodeTabKind : public CodeTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabOpening& opening) const override {
    const auto* code = opening.payload_as<CodeTabPayload>();
    auto* sheet = code ? qobject_cast<WSTab*>(code->parent_tab) : nullptr;
    if (!sheet) throw tavrixcore::InvalidInputError(QStringLiteral("A code tab needs the worksheet it belongs to"));
    // An empty code block is passed as "no initial code" and not as an empty text, so the tab can
    // tell the two apart.
    const std::optional<QString> initial =
        code->initial_code_block.isEmpty() ? std::nullopt : std::optional<QString>(code->initial_code_block);
    return Tab::create<CodeTab>(*opening.tab_id, opening.tab_name, sheet, code->mode, initial);
  }
  // The cast also accepts classes derived from CodeTab, and a null tab gives false.
  bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const CodeTab*>(tab) != nullptr; }
  bool is_sql(const Tab* tab) const override {
    // A null tab or a tab of another kind yields a null pointer here, and the result is false
    // without reading the flag.
    const auto* code = dynamic_cast<const CodeTab*>(tab);
    return code && code->is_sql;
  }
};

}  // namespace

void register_code_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::CODE, std::make_unique<CodeTabKind>());
}

// The three kinds share one payload type but differ in what they need from it: a web page cannot
// open without its address, while help and tutorial also open with no payload.
void register_web_page_tab_kinds(TabKindRegistry& registry) {
  registry.register_kind(TabKind::WEB_PAGE, std::make_unique<TabFactoryOf<WebPageTab>>([](const TabOpening& opening) {
                           const auto* page = opening.payload_as<WebPageTabPayload>();
                           if (!page)
                             throw tavrixcore::InvalidInputError(QStringLiteral("A web page needs its address"));
                           // The null stands where a tab tied to a worker would pass its node: a
                           // plain web page has none.
                           return Tab::create<WebPageTab>(*opening.tab_id, opening.tab_name, nullptr, page->web_url,
                                                          page->tool_tip);
                         }));
  registry.register_kind(TabKind::HELP, std::make_unique<TabFactoryOf<HelpTab>>([](const TabOpening& opening) {
                           const auto* page = opening.payload_as<WebPageTabPayload>();
                           return Tab::create<HelpTab>(*opening.tab_id, opening.tab_name,
                                                       QStringLiteral("Tavrix AI documentation"), TabState::UNKNOWN,
                                                       page && page->use_development_server);
                         }));
  // Follows the same pattern as the help tab, so a change to how one treats its payload most
  // likely belongs in both.
  registry.register_kind(TabKind::TUTORIAL, std::make_unique<TabFactoryOf<TutorialTab>>([](const TabOpening& opening) {
                           const auto* page = opening.payload_as<WebPageTabPayload>();
                           return Tab::create<TutorialTab>(*opening.tab_id, opening.tab_name,
                                                           QStringLiteral("Tavrix AI tutorial"), TabState::UNKNOWN,
                                                           page && page->use_development_server);
                         }));
}

// Chooses between two tab classes. A region together with an address gives ExtSvcTab; otherwise a
// node gives ExtSvcNodeTab. A region without an address is not enough by itself: with a node it is
// passed along to the node's tab, without one the opening fails. The lambda names its return type
// so that both classes come back as a Tab.
void register_ext_svc_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(
      TabKind::EXT_SVC,
      std::make_unique<TabFactoryOf<ExtSvcTab>>([](const TabOpening& opening) -> std::unique_ptr<Tab> {
        const auto* svc = opening.payload_as<ExtSvcTabPayload>();
        if (!svc) throw tavrixcore::InvalidInputError(QStringLiteral("A service page needs its service"));
        // A region's service at its address wins over a worker given as well (an experiment's result).
        if (svc->k8s_region && !svc->service_url.isEmpty())
          return Tab::create<ExtSvcTab>(*opening.tab_id, opening.tab_name, nullptr, svc->k8s_region, svc->service_url,
                                        svc->url_suffix, svc->delay_open_sec, svc->tool_tip, svc->ext_svc_name);
        // Reached when the region or its address is missing, so from here on the node is required.
        if (!svc->node)
          throw tavrixcore::InvalidInputError(QStringLiteral("A Kubernetes region or Cloud Worker must be provided"));
        return Tab::create<ExtSvcNodeTab>(*opening.tab_id, opening.tab_name, svc->node, svc->k8s_region,
                                          svc->url_suffix, svc->delay_open_sec, svc->tool_tip, svc->ext_svc_name);
      }));
}
