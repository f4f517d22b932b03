#pragma once

#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "shell/tab.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/ws_tab_core.h"

class TVXTM;
class WSTabUI;
class QDialog;
class QModelIndex;
class QPoint;
class CleanUpThread;
class StepOnNodeThread;
class GetWSStateThread;
class GetDFThread;
class ColStatsThread;
class XLExportThread;
class XLImportThread;
class CreateProfileThread;
class QuickStatThread;
class QuickPivotThread;
class NodeHeartBeatThread;
class ReconfigureWorksheetThread;
class ExportCodeThread;
class GetExperimentServicesThread;
class CreateAndCheckModelThread;
class RegisterModelThread;
class DownloadFilesThread;
class StepsDialog;
class CloudWorkerConfigDialog;
class ModelOption;
class ExperimentService;
enum class ColabTask : int;
enum class CloudWorkerConfigTask : int;
class LoaderThread;
class StepThread;
class ExportDataThread;

namespace tavrixcore {
class CloudNode;
class K8sRegion;
class ModelConfig;
struct ColViewStat;
}  // namespace tavrixcore

// The worksheet tab: one worksheet shown in a grid. Its work (loading, steps, undo and redo, autosave,
// saving, closing) lives in core; this class shows it and turns the user's commands into calls on it.
class WSTab : public Tab {
  Q_OBJECT

 public:
  inline static const QString CLOUD_WORKER_CONFIG = QStringLiteral("cloud_worker_config");
  inline static const QString ACTIVITY = QStringLiteral("activity");
  static constexpr int WS_NODE_HEARTBEAT_SEC = 30;
  static constexpr int WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT = 3;

  WSTab(int tab_id, const QString& tab_name, tavrixcore::ConnConfPtr conn_conf,
        std::shared_ptr<tavrixcore::CloudNode> node = {}, tavrixcore::EngConfPtr node_eng_conf = {},
        std::optional<tavrixcore::SamplingSettings> sampling_settings = std::nullopt,
        TabState state = TabState::UNKNOWN);
  ~WSTab() override;

  // Tab
  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void save(SaveMode save_mode) override;
  bool has_changes() override;
  void delete_() override;
  std::optional<QIcon> icon() const override;
  void copy() override;
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions() override;
  QStringList get_mainwnd_actions_to_hide() override;
  // Every rename (tab manager, Rename command, save as) reaches the worksheet and its autosave file.
  void set_tab_name(const QString& value) override;

  // properties
  tavrixcore::WorksheetManagerPtr wsm() const { return core->wsm; }
  tavrixcore::SamplingSettings sampling_settings() const { return core->sampling_settings(); }
  void set_ws_tab_name(const QString& value);
  void set_ws_ready(bool value);

  // readiness
  bool _ws_ready_check() { return core->_ws_ready_check(); }
  void show_tab_is_busy_msg(const QString& busy_msg);
  void hide_tab_is_busy_msg();

  // loading and the grid
  void load() { core->load(); }
  void _update_grid_model();
  void _update_tab();
  void _update_data_tab_with_loaded_data();

  // step pipeline
  bool _run_step(const tavrixcore::Step& step, bool is_undo_redo = false, const QString& success_msg = {});
  bool _run_step_list(const QList<tavrixcore::Step>& step_list, bool is_undo_redo = false, bool reset_steps = false,
                      bool trigger_auto_save = true, const QString& success_msg = {});
  void _display_step_op_result(const std::optional<QList<tavrixcore::OPResult>>& op_result_list);

  // undo and redo
  void on_undo() { core->on_undo(); }
  void on_redo() { core->on_redo(); }
  void clear_undo_history() { core->clear_undo_history(); }

  // change tracking
  void ws_changed(bool auto_save = true) { core->ws_changed(auto_save); }
  void _reset_tab_name_with_edited_info();
  QString _get_autosave_path() const { return core->_get_autosave_path(); }

  // saving and exporting: what the save dialog hands back
  void _on_save_dialog_ok(tavrixcore::ConnConfPtr output_conn_conf, tavrixcore::ConnConfPtr input_conn_conf,
                          bool save_mode, bool include_data);
  // The file choices of the save dialog, in its order; the worksheet file comes with and without its rows.
  inline static const QString FILTER_WS_WITH_DATA = QStringLiteral("Worksheet with data (*.tvxw)");
  inline static const QString FILTER_WS_WITHOUT_DATA = QStringLiteral("Worksheet without data (*.tvxw)");
  inline static const QString FILTER_CSV = QStringLiteral("CSV (*.csv)");
  inline static const QString FILTER_JSON = QStringLiteral("JSON (*.json)");
  inline static const QString FILTER_PARQUET = QStringLiteral("Parquet (*.parquet)");
  inline static const QString FILTER_XLSX = QStringLiteral("Excel workbook (*.xlsx)");
  static QStringList save_dialog_filters();
  // Where the save dialog opens: next to the worksheet file or the source file, else documents or home.
  QString save_dialog_folder() const;
  // Acts on a chosen path and file choice: writes the worksheet file or starts the export. The path's
  // own known extension wins over the choice; a path without one gets the choice's extension.
  void _on_save_path_chosen(const QString& path, const QString& name_filter);

  // The row count under the grid; for a sample, how many of how many rows and how to load them all.
  QString row_count_text() const;
  bool shows_sample() const;
  void _update_row_count_label();
  // Opens the same source again with every row, replaying the steps; the new tab takes this one's place.
  void on_load_all_rows();
  inline static const QString LOAD_ALL_ROWS_LINK = QStringLiteral("load_all_rows");

  // Carries out a deferred action handed over by the core once the tab is ready.
  void _on_future_action_due(const FutureAction& action);
  inline static const QString MODEL_NOT_AVAILABLE_MSG =
      QStringLiteral("Model building is not available in this build yet.");

  // grid helpers used by the pipeline (the full column handling comes with the grid interaction)
  void clear_selection();
  void refresh_model_view();

  // Reports the end of loading of a replacement tab to the tab manager, once.
  void _send_replace_finished_signal(bool success);

  std::optional<int> replacing_current_tab_id;
  bool replicate = false;

  // ---- Operations built with later parts of the application (declared here, not built yet) ----

  // steps dialog, loading follow-ups, closing, worker state
  void on_steps();
  void _on_step_list_dialog_ok(StepsDialog* dialogs_first);
  void _check_to_load_from_original_source();
  void _on_clean_up_thread_finished(CleanUpThread* clean_up_thread);
  void _run_step_node_finished(StepOnNodeThread* step_node_thread);
  void _get_ws_state_finished(GetWSStateThread* get_ws_state_thread);
  void _start_get_df_thread(bool prev_req_had_node_only_step = false, const QString& success_msg = {});
  void _get_df_finished(GetDFThread* get_df_thread);

  // grid interaction
  void save_selected_columns();
  int select_previously_selected_columns();
  static int _col_select_order_sorter(const tavrixcore::ColViewStat& col_view_stat);
  QStringList get_selected_columns(bool err_if_not_selected = true, bool visible_column_needed = true);
  void store_column_widths();
  void restore_column_widths();
  void on_analyze();
  void on_data_prep();
  void _handle_column_selection();
  void _highlight_selected_columns();
  void _on_table_row_pressed(int item);
  void _on_table_section_pressed(int item);
  void _on_table_section_clicked(int item);
  void _on_table_section_entered(int item);
  void _on_table_section_right_clicked(const QPoint& event);
  void _popup_cell_popup();
  void _on_table_cell_clicked(const QModelIndex& item);
  void _on_table_cell_right_clicked(const QPoint& event);
  void _on_table_vertical_scrolled();
  void _get_selected_cell_info();
  void unique_value_provider(const QString& col_name, int rows_to_return,
                             const std::function<void(const QVariantList&)>& unique_value_receiver);
  void on_toggle_visible_column();
  void on_move_column_left();
  void on_move_column_right();
  void clear_col_stats_cache();
  void _handle_col_stats_change();
  void _hide_col_stats();
  void _start_col_stats_thread(const QString& selected_column_name);
  void _col_stats_thread_finished(ColStatsThread* col_stats_thread);
  bool display_col_stats(const std::optional<QString>& col_name = std::nullopt);
  void _display_status_bar_stats(qint64 total_rows, double mean, double std_var);
  void _copy_df();

  // data-preparation commands
  void on_delete_column();
  void on_graph();
  bool check_and_confirm_non_sql_friendly_columns();
  void on_sql();
  void on_code();
  void on_snippets();
  void on_gpt();
  void on_quick_stats();
  void on_quick_pivot();
  bool _profile_compare_to_original();
  void on_profile();
  QStringList get_not_sql_friendly_cols();
  void make_col_names_sql_friendly();
  std::pair<QStringList, QStringList> _get_old_and_new_rename_col_names();
  void _rename_columns(const QStringList& old_col_name_list, const QStringList& new_col_name_list);
  void _rename_column(const QString& old_col_name, const QString& new_col_name);
  void on_rename_column();
  void on_filter();
  void on_convert_column_type();
  void _on_sort_asc();
  void _on_sort_desc();
  void on_sort_column(bool quick_sort = false, bool quick_sort_is_ascending = true);
  void on_one_hot();
  void on_categorical_map();
  void on_split_column();
  void on_group_by();
  void on_time_sample(const std::optional<QStringList>& initial_selected_col_list = std::nullopt,
                      bool visualize_now_checked = true);
  void on_change_value();
  void _quick_filter(const QString& op, const std::optional<QString>& col_name_to_use = std::nullopt,
                     std::optional<double> value_to_use = std::nullopt);
  void _on_filter_to_remove();
  void _on_filter_to_show();
  void _on_filter_to_show_l();
  void _on_filter_to_show_le();
  void _on_filter_to_show_g();
  void _on_filter_to_show_ge();
  void on_formula();
  void on_xl_prep();
  void _handle_dp_file(const QString& dp_content, const QString& dp_error_and_warning = {});
  void on_handle_missing();
  void on_join();
  void _on_filter_hist_low();
  void _on_filter_hist_high();
  void _xl_export_finished(XLExportThread* xl_export_thread);
  void _xl_import_finished(XLImportThread* xl_import_thread);
  void _start_creating_profile_thread_finished(CreateProfileThread* create_profile_thread);
  void _quick_stat_finished(QuickStatThread* quick_stat_thread);
  void _quick_pivot_finished(QuickPivotThread* quick_pivot_thread);
  void apply_custom_code(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                         bool run_on_node = false);

  // Cloud Worker tasks and collaboration
  void _on_comment_entry();
  void on_activity_log();
  void on_activity(ColabTask task, bool force_to_visible = false);
  void _refresh_activity_pane(std::optional<ColabTask> task = std::nullopt);
  void on_ws_deploy();
  void _on_cloud_worker_config_clicked();
  void _start_activity_task(ColabTask task);
  void start_cloud_worker_config_task(CloudWorkerConfigTask task);
  void _on_cloud_reload();
  void _on_cloud_worker_config_ok(CloudWorkerConfigDialog* cloud_worker_config_dialogs_first);
  void _start_refresh_node_memory_stat_thread();
  void _start_node_heart_beat_thread();
  void _heart_beat_thread_finished(NodeHeartBeatThread* node_heart_beat_thread = nullptr);
  void _starting_long_running_node_task();
  void _long_running_node_task_finished();
  void _reconfigure_worksheet(std::shared_ptr<tavrixcore::CloudNode> node,
                              const tavrixcore::SamplingSettings& sampling_settings,
                              tavrixcore::ConnConfPtr conn_conf = {}, bool requires_cloud_upload = false,
                              bool replicate = false);
  void _start_reconfigure_worksheet_thread(tavrixcore::ConnConfPtr conn_conf,
                                           const tavrixcore::SamplingSettings& sampling_settings,
                                           std::shared_ptr<tavrixcore::CloudNode> node = {},
                                           std::optional<QList<tavrixcore::Step>> existing_steps = std::nullopt,
                                           bool requires_cloud_upload = false, bool replicate = false);
  void _reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread* reconfigure_worksheet_thread);
  tavrixcore::ConnConfPtr _original_conn_conf() const;
  bool _has_loadable_original_conn_conf() const;
  std::optional<QList<tavrixcore::Step>> _get_existing_steps();
  void _on_open_node_file_with_notebook(const QString& path, bool use_simple_mode = true);
  void _display_exported_code(ExportCodeThread* export_code_thread);
  void _on_export_code_finished(ExportCodeThread* export_code_thread);
  void _start_workflow_deployment(std::shared_ptr<tavrixcore::K8sRegion> region, const QString& workflow_service_key,
                                  const QString& workflow_key, const QString& workflow_files_dir_path);
  bool ask_for_uploading_file_to_cloud_node();
  QString _generate_dag_flow(const QList<tavrixcore::WorksheetManagerPtr>& wsm_list, const QString& ws_uuid,
                             bool parent = true, int iter_count = 0);
  static std::pair<QList<tavrixcore::WorksheetManagerPtr>, QString> _get_final_dag_flow_details(
      const QList<tavrixcore::WorksheetManagerPtr>& active_wsm_list, const QString& dag_flow_with_uuids);

  // model building and prediction
  void _start_get_experiment_services();
  void _get_experiment_services_thread_finished(GetExperimentServicesThread* thread);
  void on_predict();
  void _open_mlflow_ui();
  static QVariantList _generate_plot_struct(const QString& x_1, const QString& y_1,
                                            const std::optional<QString>& x_2 = std::nullopt,
                                            const std::optional<QString>& y_2 = std::nullopt);
  void _visualize_after_predicting(const std::optional<QString>& graph_title = std::nullopt,
                                   const std::optional<QString>& date_col = std::nullopt,
                                   const std::optional<QString>& target_col = std::nullopt,
                                   const std::optional<QString>& new_col = std::nullopt);
  static bool _model_column_matches_selected_columns(const QStringList& model_col_list,
                                                     const QStringList& selected_col_list);
  void _on_predict_dialog_ok(QDialog* dialogs_first);
  void _predict_time_series_extra_steps(int future_horizon, const QString& model_name, const tavrixcore::Step& step,
                                        bool visualize, const std::optional<QString>& date_col = std::nullopt,
                                        const std::optional<QString>& target_col = std::nullopt,
                                        const std::optional<QString>& new_col = std::nullopt);
  bool _model_start_questions();
  void _open_model_dir_in_jupyter(bool show_notebook = true);
  std::optional<QString> _get_time_frequency_from_steps(const QString& time_col_name);
  void _start_create_and_check_model_thread(std::shared_ptr<tavrixcore::ModelConfig> model_config,
                                            bool status_check = false);
  void _on_model(const ModelOption* model_option = nullptr,
                 const std::optional<QStringList>& selected_column_list = std::nullopt);
  void _get_current_model_build_status();
  void _on_create_and_check_model_thread_finished(CreateAndCheckModelThread* create_and_check_model_thread);
  QString _get_mlflow_exp_view_url(const std::optional<QString>& exp_id, const std::optional<QString>& parent_run_id);
  void _view_experiment_result(std::shared_ptr<tavrixcore::ModelConfig> model_config);
  std::optional<ExperimentService> _get_experiment_service(const QString& service_key);
  void _on_model_registered(RegisterModelThread* register_model_thread);
  void _xl_model_download_finished(DownloadFilesThread* download_xl_files_thread);
  void update_progress_bar(int percent, const QString& text);

  std::unique_ptr<WSTabCore> core;
  std::unique_ptr<WSTabUI> ui;
  QPointer<TVXTM> grid_model;

 protected:
  void _create_actions() override;
  void _create_widgets() override;

 private:
  void _connect_core();
  void _load_finished(LoaderThread* job);
  void _run_step_finished(StepThread* job);
  void _on_export_data_finished(ExportDataThread* job);
  void _on_untrusted_code_question(const QString& msg);
  QString _source_text() const;
  void _show_load_warnings(const tavrixcore::OPResult& result);
  bool _base_deleted = false;
};
