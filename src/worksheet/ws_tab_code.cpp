// Commands that open other tabs (chart, code, query, assistant), the SQL-friendly column names, snippets, and
// code handed back from a code tab.
#include <memory>

#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

void WSTab::on_graph() {
  if (!ws_ready_check()) return;
  if (auto* hub = signal_hub()) on_create_chart_tab(*hub, this);
}

void WSTab::on_code() {
  if (!ws_ready_check()) return;
  if (auto* hub = signal_hub()) on_create_script_tab(*hub, this, QStringLiteral("python"));
}

void WSTab::on_sql() {
  if (!ws_ready_check()) return;
  const bool renaming = !get_not_sql_friendly_cols().isEmpty();
  if (!check_and_confirm_non_sql_friendly_columns()) return;
  const auto request = [this] {
    if (auto* hub = signal_hub()) on_create_script_tab(*hub, this, QStringLiteral("sql"));
  };
  if (!renaming) {
    request();
    return;
  }
  // A refused run was reported by the pipeline.
  if (core->ready()) return;
  // The code tab reads the column names: it is asked for once the renaming has run, and only when it took.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(core.get(), &WSTabCore::ready_changed, this, [this, connection, request](bool ready) {
    if (!ready) return;
    disconnect(*connection);
    if (get_not_sql_friendly_cols().isEmpty()) request();
  });
}

void WSTab::on_gpt() {
  if (!ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_k8s_is_active()) return;
  if (auto* hub = signal_hub()) on_create_script_tab(*hub, this, QStringLiteral("gpt"));
}

QStringList WSTab::get_not_sql_friendly_cols() const {
  const auto ws = core->wsm()->ws();
  if (!ws || !ws->df()) return {};
  return ws_steps::not_sql_friendly_cols(ws->df()->columns());
}

bool WSTab::check_and_confirm_non_sql_friendly_columns() {
  const QStringList names = get_not_sql_friendly_cols();
  if (names.isEmpty()) return true;
  const auto answer = alert_box->question(ws_steps::sql_friendly_question(names), {}, ws_steps::SQL_FRIENDLY_TITLE,
                                          std::nullopt, alert_box->Yes | alert_box->No, alert_box->Yes);
  if (answer != alert_box->Yes) return false;
  make_col_names_sql_friendly();
  return true;
}

bool WSTab::make_col_names_sql_friendly() {
  const auto ws = wsm()->ws();
  if (!ws || !ws->df()) return false;
  const QStringList columns = ws->df()->columns();
  // Only the names the question listed change; names that SQL takes already stay as they are.
  const auto renames = ws_steps::sql_friendly_renames(columns, ws_steps::not_sql_friendly_cols(columns));
  if (renames.isEmpty()) return false;
  QStringList old_names, new_names;
  for (const auto& [from, to] : renames) {
    old_names << from;
    new_names << to;
  }
  return run_step(ws_steps::rename_columns_step(old_names, new_names));
}

void WSTab::on_snippets() {
  if (!ws_ready_check()) return;
  const auto choice = WSDataOpDialogs::get().snippet(mainwnd(), this);
  if (!choice) return;
  if (!choice->step) {
    logger().warning(QStringLiteral("Received step as None from snippet dialog"));
    return;
  }
  run_step(*choice->step);
}

void WSTab::apply_custom_code(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                              bool run_on_node) {
  run_step(ws_steps::custom_code_step(custom_code, is_sql, sql_table_name, run_on_node));
}
