// Worksheet commands that open other tabs (chart, code, query, assistant, profile), the SQL-friendly column
// names and snippets.
#include <memory>

#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// ---- chart, code, query and assistant tabs

void WSTab::on_graph() {
  if (!_ws_ready_check()) return;
  // The hub can be absent, and the request is then dropped without a message. The tab passes
  // itself along, so the receiver knows which worksheet the chart belongs to.
  if (auto* hub = signal_hub()) hub->on_create_chart_tab(this);
}

void WSTab::on_code() {
  if (!_ws_ready_check()) return;
  if (auto* hub = signal_hub()) hub->on_create_script_tab(this, QStringLiteral("python"));
}

void WSTab::on_sql() {
  if (!_ws_ready_check()) return;
  // Has to be read before the confirmation, because that call may start the renaming. Afterwards
  // it would be unclear whether there is a run to wait for.
  const bool renaming = !get_not_sql_friendly_cols().isEmpty();
  if (!check_and_confirm_non_sql_friendly_columns()) return;
  const auto request = [this] {
    if (auto* hub = signal_hub()) hub->on_create_script_tab(this, QStringLiteral("sql"));
  };
  // With names that SQL already accepts nothing was started, so the tab can be requested at once.
  if (!renaming) {
    request();
    return;
  }
  // A refused run was reported by the pipeline.
  if (core->ready()) return;
  // The code tab reads the column names: it is asked for once the renaming has run, and only when it took.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(core.get(), &WSTabCore::ready_changed, this, [this, connection, request](bool ready) {
    // Signals that the worksheet is busy are ignored. The first ready signal ends the wait,
    // whether or not the renaming worked, so a later run cannot open the tab by surprise.
    if (!ready) return;
    disconnect(*connection);
    if (get_not_sql_friendly_cols().isEmpty()) request();
  });
}

void WSTab::on_gpt() {
  if (!_ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_k8s_is_active()) return;
  if (auto* hub = signal_hub()) hub->on_create_script_tab(this, QStringLiteral("gpt"));
}

// ---- SQL-friendly column names

QStringList WSTab::get_not_sql_friendly_cols() const {
  // An empty list means either that the names are fine or that no data is loaded; callers cannot
  // tell the two apart.
  const auto ws = core->wsm->ws();
  if (!ws || !ws->df()) return {};
  return WSTabCore::not_sql_friendly_cols(ws->df()->columns());
}

// True means that there was nothing to rename or that the user agreed. It does not report whether
// the renaming started or succeeded, which is why on_sql checks the state and the names again.
bool WSTab::check_and_confirm_non_sql_friendly_columns() {
  const QStringList names = get_not_sql_friendly_cols();
  if (names.isEmpty()) return true;
  const auto answer = alert_box->question(WSTabCore::sql_friendly_question(names), {}, WSTabCore::SQL_FRIENDLY_TITLE,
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
  const auto renames = WSTabCore::sql_friendly_renames(columns, WSTabCore::not_sql_friendly_cols(columns));
  if (renames.isEmpty()) return false;
  // Splits the pairs into two lists matched by index, the form that rename_columns_step takes. All
  // names change in one step.
  QStringList old_names, new_names;
  for (const auto& [from, to] : renames) {
    old_names << from;
    new_names << to;
  }
  return _run_step(WSTabCore::rename_columns_step(old_names, new_names));
}

// ---- snippets

void WSTab::on_snippets() {
  if (!_ws_ready_check()) return;
  const auto choice = WSDataOpDialogs::get().snippet(mainwnd(), this);
  if (!choice) return;
  // A dialog that was closed gives no choice and ends quietly, while a choice without a step is
  // unexpected and is logged.
  if (!choice->step) {
    logger().warning(QStringLiteral("Received step as None from snippet dialog"));
    return;
  }
  _run_step(*choice->step);
}

// ---- profile

void WSTab::on_profile() {
  if (!_ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  // The profile needs a node. Without one the user can start an upload, but the profile is not
  // resumed afterwards and has to be requested again.
  if (!core->node) {
    if (ask_for_uploading_file_to_cloud_node()) start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    return;
  }
  const bool compare = _profile_compare_to_original();
  // The request does not make the worksheet busy.
  auto* job = new CreateProfileThread(mainwnd(), wsm(), tab_name(), CreateProfileThread::profile_title_for(tab_name()),
                                      compare, QStringLiteral("Started creating advanced profile generated"),
                                      QStringLiteral("Could not generate advanced profile"));
  thread_manager->start_thread(
      job, [this](TVXThread* t) { _start_creating_profile_thread_finished(static_cast<CreateProfileThread*>(t)); });
}

bool WSTab::_profile_compare_to_original() {
  const auto ws = wsm()->ws();
  // If no step has changed the data, the current and the original state are the same, so the
  // question is skipped and no comparison is made.
  if (!ws || !WSTabCore::steps_change_data(ws->step_list())) return false;
  const auto answer = alert_box->question(
      QStringLiteral("Would you like to compare the current data with the original state while creating the "
                     "profile?\n\nOnly compare if required since this operation takes longer to perform."),
      {}, QStringLiteral("Compare to Original?"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  return answer == alert_box->Yes;
}
