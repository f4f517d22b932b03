#include "worksheet/ws_tab.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet_view/ws_tab_ui.h"

using namespace tavrixcore;

WSTab::WSTab(int tab_id_in, const QString& tab_name_in, ConnConfPtr conn_conf, std::shared_ptr<CloudNode> node,
             EngConfPtr node_eng_conf, std::optional<SamplingSettings> sampling_settings, TabState state_in)
    : Tab(tab_id_in, tab_name_in, {}, state_in) {
  core = std::make_unique<WSTabCore>(this, tab_name_in, std::move(conn_conf), std::move(node), std::move(node_eng_conf),
                                     std::move(sampling_settings));
  _connect_core();
}

WSTab::~WSTab() = default;

void WSTab::_create_widgets() { ui = std::make_unique<WSTabUI>(tab_widget, tab_id); }

void WSTab::_create_actions() {
  create_action(QStringLiteral("undo"), {.text = QStringLiteral("Undo"),
                                         .on_action = [this] { on_undo(); },
                                         .location = QStringLiteral("main_menu"),
                                         .tooltip = QStringLiteral("Undo the last step"),
                                         .shortcut = QStringLiteral("Ctrl+Z")});
  create_action(QStringLiteral("redo"), {.text = QStringLiteral("Redo"),
                                         .on_action = [this] { on_redo(); },
                                         .location = QStringLiteral("main_menu"),
                                         .tooltip = QStringLiteral("Apply the undone step again"),
                                         .shortcut = QStringLiteral("Ctrl+Y")});
}

void WSTab::_connect_core() {
  WSTabCore* c = core.get();
  connect(c, &WSTabCore::ready_changed, this, &WSTab::set_ws_ready);
  connect(c, &WSTabCore::busy_refused, this,
          [](const QString& msg) { notifier().popup_error(msg, {}, QStringLiteral("Busy"), {}, true); });
  connect(c, &WSTabCore::busy_message, this, &WSTab::show_tab_is_busy_msg);
  connect(c, &WSTabCore::load_finished, this, &WSTab::_load_finished);
  connect(c, &WSTabCore::step_run_finished, this, &WSTab::_run_step_finished);
  connect(c, &WSTabCore::tab_title_changed, this, [this](bool) { _reset_tab_name_with_edited_info(); });
  connect(c, &WSTabCore::error_box, this, [this](const QString& msg) {
    if (alert_box) alert_box->error(msg);
  });
  connect(c, &WSTabCore::popup_error, this,
          [](const QString& msg, const QString& title) { notifier().popup_error(msg, {}, title); });
  connect(c, &WSTabCore::op_result_reported, this, [](const OPResult& r) {
    OPResult copy = r;
    notifier().notify_op_result(&copy);
  });
  connect(c, &WSTabCore::rename_requested, this, [this](const QString& name) {
    if (auto* hub = signal_hub()) hub->on_rename_tab(tab_id, name);
  });
  connect(c, &WSTabCore::export_finished, this, &WSTab::_on_export_data_finished);
  connect(c, &WSTabCore::node_steps_finished, this,
          [](StepOnNodeThread* job) { notifier().notify_thread_result(job); });
  connect(c, &WSTabCore::untrusted_code_question, this, &WSTab::_on_untrusted_code_question);
  connect(c, &WSTabCore::deleted, this, [this] {
    if (_base_deleted) return;
    _base_deleted = true;
    Tab::delete_();
  });
}

// ---- properties and readiness

std::optional<QIcon> WSTab::icon() const { return icons().table_mini_icon(); }

void WSTab::set_ws_tab_name(const QString& value) {
  core->set_tab_name(value);
  set_tab_name(value);
}

void WSTab::set_ws_ready(bool value) {
  if (state() == TabState::DELETED) return;
  set_ready(value);
  set_actions_enabled(value, {CLOUD_WORKER_CONFIG, ACTIVITY});
  if (value) hide_tab_is_busy_msg();
}

void WSTab::show_tab_is_busy_msg(const QString& busy_msg) {
  if (!ui) return;
  ui->tab_is_busy_label->setText(busy_msg);
  ui->tab_is_busy_label->show();
  if (ui->table_view) ui->table_view->hide();
}

void WSTab::hide_tab_is_busy_msg() {
  if (!ui) return;
  ui->tab_is_busy_label->setText(QString());
  ui->tab_is_busy_label->hide();
  if (ui->table_view) ui->table_view->show();
}

// ---- loading and the grid

bool WSTab::open(const std::optional<QVariantMap>& open_dict) {
  if (open_dict) {
    if (open_dict->contains(QStringLiteral("initial_steps")))
      core->initial_steps = open_dict->value(QStringLiteral("initial_steps")).value<QList<Step>>();
    if (open_dict->contains(QStringLiteral("replacing_current_tab_id")))
      replacing_current_tab_id = open_dict->value(QStringLiteral("replacing_current_tab_id")).toInt();
    if (open_dict->contains(QStringLiteral("replicate")))
      replicate = open_dict->value(QStringLiteral("replicate")).toBool();
  }
  set_state(TabState::LOADING);
  core->load();
  return true;
}

void WSTab::_load_finished(LoaderThread* job) {
  notifier().notify_thread_result(job);
  if (job->success()) {
    auto ws = core->wsm->ws();
    auto df = ws ? ws->df() : nullptr;
    if (df && df->row_count() > 0 && df->column_count() > 0) _update_data_tab_with_loaded_data();
  }
  if (job->success()) _send_replace_finished_signal(true);
  hide_tab_is_busy_msg();
  on_reset_toolbar_actions();
  if (!job->success()) _send_replace_finished_signal(false);
}

void WSTab::_send_replace_finished_signal(bool success) {
  if (!replacing_current_tab_id) return;
  const int old_id = *replacing_current_tab_id;
  const bool was_replica = replicate;
  replacing_current_tab_id.reset();
  replicate = false;
  if (auto* hub = signal_hub()) hub->on_replace_datasheet_tab_finished(old_id, tab_id, success, was_replica);
}

void WSTab::_update_data_tab_with_loaded_data() {
  _update_tab();
  clear_selection();
}

void WSTab::_update_grid_model() {
  if (!ui || !ui->table_view) return;
  QPointer<TVXTM> old = grid_model;
  grid_model = new TVXTM(core->wsm->ws(), nullptr, true);
  grid_model->setParent(ui->table_view);
  ui->table_view->setModel(grid_model);
  if (old) {
    old->delete_();
    old->deleteLater();
  }
  clear_selection();
  refresh_model_view();
}

void WSTab::_update_tab() {
  try {
    core->wsm->refresh_col_view_stat();
    _update_grid_model();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not refresh the worksheet: ") + QString::fromUtf8(e.what()));
  }
}

void WSTab::clear_selection() {
  if (ui && ui->table_view) ui->table_view->clearSelection();
}

void WSTab::refresh_model_view() {
  if (!grid_model) return;
  grid_model->beginResetModel();
  grid_model->endResetModel();
}

// ---- step pipeline

bool WSTab::_run_step(const Step& step, bool is_undo_redo, const QString& success_msg) {
  return core->_run_step(step, is_undo_redo, success_msg);
}

bool WSTab::_run_step_list(const QList<Step>& step_list, bool is_undo_redo, bool reset_steps, bool trigger_auto_save,
                           const QString& success_msg) {
  return core->_run_step_list(step_list, is_undo_redo, reset_steps, trigger_auto_save, success_msg);
}

void WSTab::_run_step_finished(StepThread* job) {
  if (state() == TabState::DELETED) return;
  _update_tab();
  _display_step_op_result(job->op_result_list);
}

void WSTab::_display_step_op_result(const std::optional<QList<OPResult>>& op_result_list) {
  if (!op_result_list) return;
  if (op_result_list->size() == 1) {
    OPResult r = op_result_list->first();
    notifier().notify_op_result(&r, {.log_errors = true, .log_context = QStringLiteral("Run steps")});
    return;
  }
  QString summary, details;
  for (const auto& r : *op_result_list) {
    if (r.success) continue;
    summary += QStringLiteral("- ") + r.msg + QStringLiteral("\n");
    details += r.msg + QStringLiteral("\n") + r.details + QStringLiteral("\n\n");
  }
  if (!summary.isEmpty()) {
    notifier().popup_error(
        QStringLiteral("Some of the steps failed. \n\nPlease see details below, or check activity log for additional "
                       "info."),
        summary);
    logger().warning(QStringLiteral("Step(s) failed: ") + details);
  } else {
    notifier().show_status_bar(QStringLiteral("Steps completed successfully"));
  }
}

void WSTab::_on_untrusted_code_question(const QString& msg) {
  std::optional<QMessageBox::StandardButton> answer;
  if (alert_box)
    answer = alert_box->question(msg, {}, QStringLiteral("Run code from this worksheet?"), std::nullopt,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  core->set_untrusted_code_answer(answer && *answer == QMessageBox::Yes);
}

// ---- change tracking

bool WSTab::has_changes() { return core->has_changes(); }

void WSTab::_reset_tab_name_with_edited_info() {
  _update_tab_text(has_changes() ? tab_name() + QStringLiteral(" *") : tab_name());
}

// ---- saving

void WSTab::save(SaveMode save_mode) {
  if (save_mode == SaveMode::SAVE && core->save_conn_conf) {
    core->_save_ws(core->save_conn_conf, true);
    return;
  }
  // The full save dialog is not built yet: a file dialog chooses a local destination.
  if (save_mode == SaveMode::APPLY_STEPS) {
    if (alert_box) alert_box->error(QStringLiteral("Please load data using a Cloud Worker to apply steps"));
    return;
  }
  const bool ws_file = save_mode == SaveMode::SAVE || save_mode == SaveMode::SAVE_AS;
  const QString filter = ws_file ? QStringLiteral("Worksheet (*%1)").arg(CoreDef::APP_FILE_TYPE)
                                 : QStringLiteral("CSV (*.csv);;JSON (*.json)");
  const QString path = QFileDialog::getSaveFileName(
      mainwnd(), ws_file ? QStringLiteral("Save Worksheet") : QStringLiteral("Export Data"), tab_name(), filter);
  if (path.isEmpty()) return;
  QString target = path;
  if (ws_file && !target.endsWith(CoreDef::APP_FILE_TYPE)) target += CoreDef::APP_FILE_TYPE;
  _on_save_dialog_ok(std::make_shared<LocalFileConnConf>(target), nullptr, ws_file, true);
}

void WSTab::_on_save_dialog_ok(ConnConfPtr output_conn_conf, ConnConfPtr input_conn_conf, bool save_mode,
                               bool include_data) {
  if (!output_conn_conf) {
    notifier().popup_error(QStringLiteral("Please select destination to save"));
    return;
  }
  if (save_mode) {
    core->save_to(output_conn_conf, include_data);
    return;
  }
  if (core->export_data(output_conn_conf, input_conn_conf))
    notifier().show_status_bar(QStringLiteral("Communicating with the Cloud Worker to export data.."));
}

void WSTab::_on_export_data_finished(ExportDataThread* job) {
  notifier().notify_thread_result(job, {.force_popup = true});
}

// ---- closing

void WSTab::delete_() {
  if (grid_model) {
    grid_model->delete_();
    grid_model = nullptr;
  }
  if (ui && ui->table_view) ui->table_view->setModel(nullptr);
  // The base release follows once every job that uses the worksheet has ended.
  core->delete_();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_ws_tab.cpp"
