/*
 * Registers a factory through which the shell opens and recognises worksheet tabs while handling
 * only the base Tab type. Creation reads two optional payloads, a data source and worksheet
 * settings, and then records the source's activity text, at once or after the load.
 */
#include "worksheet/ws_tab_kind.h"

#include "shell/tab_kind_registry.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/loader_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_request.h"

namespace {

// Records a line in the worksheet's activity; a tab that is still loading gets its worksheet (and activity log)
// when the load ends.
void add_sys_log_success(WSTab* ws_tab, const QString& text) {
  if (ws_tab->core->ready() && ws_tab->wsm()->ws()) {
    ws_tab->wsm()->add_sys_log_success(text);
    return;
  }
  // The handler must disconnect itself, but its connection exists only once connect returns, so
  // both share it through this pointer. The text is thus recorded once, not after every later
  // load. With ws_tab as the context object, the handler goes away with the tab.
  auto conn = std::make_shared<QMetaObject::Connection>();
  *conn = QObject::connect(ws_tab->core.get(), &WSTabCore::load_finished, ws_tab, [ws_tab, text, conn] {
    QObject::disconnect(*conn);
    if (ws_tab->wsm()->ws()) ws_tab->wsm()->add_sys_log_success(text);
  });
}

class WSTabFactory : public WorksheetTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabOpening& opening) const override {
    // Stands in when the opening carries no worksheet payload, so the fields below can be read
    // without a null test.
    const WorksheetTabPayload none;
    const auto* source = opening.payload_as<DataSourceTabPayload>();
    const auto* sheet = opening.payload_as<WorksheetTabPayload>();
    if (!sheet) sheet = &none;
    std::optional<tavrixcore::SamplingSettings> settings;
    if (sheet->sampling_settings) settings = *sheet->sampling_settings;
    auto tab = Tab::create<WSTab>(*opening.tab_id, opening.tab_name, source ? source->conn_conf : nullptr, sheet->node,
                                  sheet->eng_conf, settings);
    if (source && !source->activity_log.isEmpty()) add_sys_log_success(tab.get(), source->activity_log);
    return tab;
  }
  bool is_kind_of(const Tab* tab) const override { return qobject_cast<const WSTab*>(tab) != nullptr; }
  std::shared_ptr<tavrixcore::WorksheetManager> wsm_of(Tab* tab) const override {
    auto* ws_tab = qobject_cast<WSTab*>(tab);
    return ws_tab ? ws_tab->wsm() : nullptr;
  }
};

}  // namespace

void register_ws_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::WORKSHEET, std::make_unique<WSTabFactory>());
}
