#include "worksheet/ws_tab_kind.h"

#include "shell/tab_kind_registry.h"
#include "shell/tab_payloads.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/loader_thread.h"
#include "worksheet/ws_tab.h"

namespace {

class WSTabFactory : public WorksheetTabFactory {
 public:
  std::unique_ptr<Tab> create(const TabSpec& spec) const override {
    const WorksheetTabPayload none;
    const auto* sheet = spec.payload_as<WorksheetTabPayload>();
    if (!sheet) sheet = &none;
    std::optional<tavrixcore::SamplingSettings> settings;
    if (sheet->sampling_settings) settings = *sheet->sampling_settings;
    return Tab::create<WSTab>(spec.tab_id, spec.tab_name, sheet->conn_conf, sheet->node, sheet->eng_conf, settings);
  }
  bool is_kind_of(const Tab* tab) const override { return qobject_cast<const WSTab*>(tab) != nullptr; }
  std::shared_ptr<tavrixcore::WorksheetManager> wsm_of(Tab* tab) const override {
    auto* ws_tab = qobject_cast<WSTab*>(tab);
    return ws_tab ? ws_tab->wsm() : nullptr;
  }
  bool can_apply_custom_code() const override { return true; }
  void apply_custom_code(Tab* datasheet_tab, const QString& custom_code, bool is_sql, const QString& sql_table_name,
                         bool run_on_node, std::function<void(bool, QString)> on_done) const override {
    auto* ws_tab = qobject_cast<WSTab*>(datasheet_tab);
    if (!ws_tab) {
      on_done(false, QStringLiteral("The tab is not a worksheet."));
      return;
    }
    const int before = ws_tab->wsm()->ws() ? int(ws_tab->wsm()->ws()->step_list().size()) : 0;
    try {
      ws_tab->apply_custom_code(custom_code, is_sql, sql_table_name, run_on_node);
    } catch (const std::exception& e) {
      on_done(false, QString::fromUtf8(e.what()));
      return;
    }
    // Done once the worksheet is ready again: the step is kept only when it ran. An empty message on failure
    // means the worksheet has reported it.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(ws_tab->core.get(), &WSTabCore::ready_changed, ws_tab,
                             [ws_tab, before, conn, on_done](bool ready) {
                               if (!ready) return;
                               QObject::disconnect(*conn);
                               const auto ws = ws_tab->wsm()->ws();
                               const bool added = ws && ws->step_list().size() > before;
                               // A step that ran and failed has shown its own error: no second message.
                               on_done(added, QString());
                             });
    if (ws_tab->core->ready()) {
      QObject::disconnect(*conn);
      on_done(false, QStringLiteral("The worksheet did not run the step."));
    }
  }
  void on_delete_column(Tab* tab) const override {
    if (auto* ws_tab = qobject_cast<WSTab*>(tab)) ws_tab->on_delete_column();
  }
  void add_sys_log_success(Tab* tab, const QString& text) const override {
    auto* ws_tab = qobject_cast<WSTab*>(tab);
    if (!ws_tab) return;
    if (ws_tab->core->ready() && ws_tab->wsm()->ws()) {
      ws_tab->wsm()->add_sys_log_success(text);
      return;
    }
    // A tab that is still loading gets its worksheet (and activity log) when the load ends.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(ws_tab->core.get(), &WSTabCore::load_finished, ws_tab, [ws_tab, text, conn] {
      QObject::disconnect(*conn);
      if (ws_tab->wsm()->ws()) ws_tab->wsm()->add_sys_log_success(text);
    });
  }
};

}  // namespace

void register_ws_tab_kind(TabKindRegistry& registry) {
  registry.register_kind(TabKind::WORKSHEET, std::make_unique<WSTabFactory>());
}
