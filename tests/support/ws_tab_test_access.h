/*
 * Forwards calls from tests to private parts of the worksheet tab and of the objects behind it:
 * its core, its quick filter, its deploy commands and its worker link. The functions hold no state
 * and add almost no logic, so a test sees the tab's own behaviour. Several hand a finished job
 * straight to its result handler, which lets a test check the handling with a job it prepared
 * itself. The tab passed in must be alive and hold the part that is reached.
 */
#pragma once

#include <QVariantList>
#include <optional>
#include <utility>

#include "models/tvxtm.h"
#include "support/test_support.h"
#include "tavrixcore/steps/step.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/export_code_thread.h"
#include "worksheet/future_action.h"
#include "worksheet/node_heart_beat_thread.h"
#include "worksheet/quick_pivot_thread.h"
#include "worksheet/quick_stat_thread.h"
#include "worksheet/reconfigure_worksheet_thread.h"
#include "worksheet/ws_deploy_commands.h"
#include "worksheet/ws_quick_sort_filter.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_worker_link.h"

// Reaches the worksheet tab's step runs, deferred actions and save-dialog answers, which no public path shows
// without the later commands and a modal file dialog.
struct WSTabTestAccess {
  // Returns the tab's own answer unchanged, as the list form below does.
  static bool run_step(WSTab& tab, const tavrixcore::Step& step) { return tab.run_step(step); }
  static bool run_step_list(WSTab& tab, const QList<tavrixcore::Step>& steps) { return tab._run_step_list(steps); }
  static void save_dialog_ok(WSTab& tab, tavrixcore::ConnConfPtr output_conn_conf,
                             tavrixcore::ConnConfPtr input_conn_conf, bool save_mode, bool include_data) {
    tab._on_save_dialog_ok(std::move(output_conn_conf), std::move(input_conn_conf), save_mode, include_data);
    // A save writes in a job: wait for its hand-back, as the user waits for the busy note to go.
    if (save_mode) tavrix_test::wait_until([&] { return tab.core->ready(); }, 30000);
  }
  // Needs no tab, since the structure is made from the two names alone.
  static QVariantList plot_struct(const QString& x_1, const QString& y_1) {
    return WSTab::generate_plot_struct(x_1, y_1);
  }
  // Lost, or rebuilt and not yet holding every step it is to replay.
  static bool rebuilding(const WSTab& tab) {
    // One of the three is enough. A test that waits for a rebuilt worksheet must wait until this
    // is false, because the process can be back while steps are still to be replayed.
    return tab.core->is_worker_process_gone() || tab.core->pending_replay() || tab.replacing_current_tab_id;
  }
  static void add_future_action(WSTab& tab, const FutureAction& action) { tab.core->add_future_action(action); }
  // Runs the handling at a moment the test picks, so it can look at the queue before and after.
  static void handle_future_actions(WSTab& tab) { tab.core->_handle_future_actions(); }
  static qsizetype future_action_count(const WSTab& tab) { return tab.core->_future_action_list.size(); }
  // Gives a copy: handling or clearing the queue afterwards does not change the list the test
  // holds.
  static QList<FutureAction> future_actions(const WSTab& tab) { return tab.core->_future_action_list; }
  static void clear_future_actions(WSTab& tab) { tab.core->_future_action_list.clear(); }
  static void save_activity_log(WSTab& tab, const QStringList& paths) { tab._save_activity_log(paths); }
  // grid events and column statistics
  static void cell_clicked(WSTab& tab, int row, int col) {
    // Builds the index from the grid's own model, so the slot gets what a click would give it,
    // without a mouse event or a visible grid.
    tab._on_table_cell_clicked(tab.grid_model->index(row, col));
  }
  static std::pair<std::optional<QString>, QVariant> cell_info(const WSTab& tab) { return tab.selected_cell_info(); }
  // Raises the version without touching any data, which lets a test pretend that the data changed.
  static void data_changed(WSTabCore& core) { ++core._data_version; }
  // data-preparation commands: filters, the worksheet's engine and source, the result handlers
  static void quick_filter(WSTab& tab, const QString& op, const std::optional<QString>& col = std::nullopt,
                           const QVariant& value = {}) {
    tab._quick_sort_filter->quick_filter(op, col, value);
  }
  static void filter_hist(WSTab& tab, bool low) {
    // True takes the low end of the histogram, false the high end.
    low ? tab._quick_sort_filter->on_filter_hist_low() : tab._quick_sort_filter->on_filter_hist_high();
  }
  // Sets the member directly, as the next function does for the source: nothing is loaded or
  // restarted, so the core then describes a set-up that has not taken place.
  static void set_node_eng_conf(WSTab& tab, tavrixcore::EngConfPtr eng) { tab.core->_node_eng_conf = std::move(eng); }
  static void set_conn_conf(WSTab& tab, tavrixcore::ConnConfPtr cc) { tab.core->_conn_conf = std::move(cc); }
  static void handle_dp_file(WSTab& tab, const QString& dp) { tab._handle_dp_file(dp); }
  // This and the next handlers take a job the test supplies; the job's thread need not have run.
  static void quick_stat_finished(WSTab& tab, QuickStatThread* job) { tab._quick_stat_finished(job); }
  static void quick_pivot_finished(WSTab& tab, QuickPivotThread* job) { tab._quick_pivot_finished(job); }
  static void profile_finished(WSTab& tab, CreateProfileThread* job) {
    tab._start_creating_profile_thread_finished(job);
  }
  // This handler belongs to the worker link, not to the tab.
  static void reconfigure_finished(WSTab& tab, ReconfigureWorksheetThread* job) {
    tab.worker_link()._reconfigure_worksheet_thread_finished(job);
  }
  // Cloud Worker set-up and heartbeat
  static void reconfigure(WSTab& tab, std::shared_ptr<tavrixcore::CloudNode> node,
                          const tavrixcore::SamplingSettings& settings, tavrixcore::ConnConfPtr conn_conf,
                          bool requires_cloud_upload, bool replicate = false) {
    // The node and the source are moved into the call, so the caller must keep its own copy of a
    // pointer it wants to check later.
    tab.worker_link()._reconfigure_worksheet(std::move(node), settings, std::move(conn_conf), requires_cloud_upload,
                                             replicate);
  }
  static tavrixcore::ConnConfPtr original_conn_conf(const WSTab& tab) {
    return tab.worker_link()._original_conn_conf();
  }
  // Works on the list of managers alone, without a tab; the same goes for the next two functions.
  static QString dag_flow(const QList<tavrixcore::WorksheetManagerPtr>& wsm_list, const QString& ws_uuid) {
    return WSDeployCommands::_generate_dag_flow(wsm_list, ws_uuid);
  }
  static std::pair<QList<tavrixcore::WorksheetManagerPtr>, QString> final_dag_flow(
      const QList<tavrixcore::WorksheetManagerPtr>& wsm_list, const QString& flow) {
    return WSDeployCommands::_get_final_dag_flow_details(wsm_list, flow);
  }
  // Home folder and platform are arguments, so one machine can check the suffix for Windows and
  // for other systems.
  static QString notebook_url_suffix(const QString& path, bool simple, bool local_container, const QString& home,
                                     bool windows) {
    return WSDeployCommands::_notebook_url_suffix(path, simple, local_container, home, windows);
  }
  static void export_code_finished(WSTab& tab, ExportCodeThread* job) {
    // Passes a default choice, so a test sees what the handler does when nothing special was
    // chosen.
    tab._deploy_commands->_on_export_code_finished(job, DeployChoice());
  }
  static void heart_beat_finished(WSTab& tab, NodeHeartBeatThread* job) {
    tab.worker_link()._heart_beat_thread_finished(job);
  }
};
