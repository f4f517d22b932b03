#pragma once

#include <QDateTime>
#include <QHash>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/number_format_util.h"
#include "shell/tab.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/cloud_worker_config_task.h"
#include "worksheet/model_option.h"
#include "worksheet/ws_colab_widget.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_selection.h"
#include "worksheet/ws_worker_link.h"

class TVXTM;
class WSTabUI;
class LoaderThread;
class StepThread;
class ColStatsThread;
class QuickStatThread;
class QuickPivotThread;
class CreateProfileThread;
class WSModelCommands;
class WSDeployCommands;
class WSQuickSortFilter;
struct StepsReview;

namespace tavrixcore {
class CloudNode;
}  // namespace tavrixcore

// The worksheet tab: one worksheet shown in a grid. Its work (loading, steps, undo and redo, autosave,
// saving, closing) lives in core; this class shows it and turns the user's commands into calls on it.
class WSTab : public Tab, public WSFeatureHost {
  Q_OBJECT

 public:
  inline static const QString CLOUD_WORKER_CONFIG = QStringLiteral("cloud_worker_config");
  inline static const QString ACTIVITY = QStringLiteral("activity");
  static constexpr int WS_NODE_HEARTBEAT_SEC = WSWorkerLink::HEART_BEAT_SEC;
  static constexpr int WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT = WSWorkerLink::HEART_BEAT_WARN_AFTER_FAILURE_COUNT;

  WSTab(int tab_id, const QString& tab_name, tavrixcore::ConnConfPtr conn_conf,
        std::shared_ptr<tavrixcore::CloudNode> node = {}, tavrixcore::EngConfPtr node_eng_conf = {},
        std::optional<tavrixcore::SamplingSettings> sampling_settings = std::nullopt,
        TabState state = TabState::UNKNOWN);
  ~WSTab() override;

  // Tab
  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void save(SaveMode save_mode) override;
  bool has_changes() override;
  QString running_work_question() const override;
  void end_running_work_for_close() override;
  void delete_() override;
  std::optional<QIcon> icon() const override;
  void copy() override;
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions() override;
  QStringList get_mainwnd_actions_to_hide() override;
  // Every rename (tab manager, Rename command, save as) reaches the worksheet and its autosave file.
  void set_tab_name(const QString& value) override;

  // properties
  tavrixcore::WorksheetManagerPtr wsm() const override { return core->wsm(); }
  tavrixcore::SamplingSettings sampling_settings() const override { return core->sampling_settings(); }
  void set_ws_tab_name(const QString& value);
  void set_ws_ready(bool value) override;

  // readiness
  void show_tab_is_busy_msg(const QString& busy_msg);
  // Stops the running step run (the busy note's Stop).
  void on_stop_steps();
  void hide_tab_is_busy_msg();

  // loading and the grid
  void load() { core->load(); }

  // undo and redo
  void on_undo() { core->on_undo(); }
  void on_redo() { core->on_redo(); }
  void clear_undo_history() { core->clear_undo_history(); }

  // change tracking
  void ws_changed(bool auto_save = true) { core->ws_changed(auto_save); }

  // saving and exporting
  // The row count under the grid; for a sample, how many of how many rows and how to load them all.
  QString row_count_text() const;
  bool shows_sample() const;
  // Opens the same source again with every row, replaying the steps; the new tab takes this one's place.
  void on_load_all_rows();
  // What "Load all rows" reads: none when the link is not offered, "" for the worksheet's own source, else a
  // worksheet file's load step source, by name.
  std::optional<QString> load_all_rows_source() const;
  inline static const QString LOAD_ALL_ROWS_LINK = QStringLiteral("load_all_rows");

  // Writes the bar's value and text only when they change.
  void update_progress_bar(int percent, const QString& text) override;
  void gained_focus() override;
  // column selection
  void clear_selection();
  void save_selected_columns();
  int select_previously_selected_columns();
  // Selected column names in select order; empty, after an error box when asked for, when none is selected.
  QStringList get_selected_columns(bool err_if_not_selected = true, bool visible_column_needed = true);
  WSColumnSelection selection;

  // grid events: the clicked cell (model row and column; -1 for none) and the first visible row
  int table_cell_click_row_index = -1;
  int table_cell_click_column_index = -1;
  int last_displayed_row = -1;
  // The clicked cell's column name and value; none when no cell of the current data is recorded.
  std::pair<std::optional<QString>, QVariant> selected_cell_info() const;
  void unique_value_provider(const QString& col_name, int rows_to_return,
                             const std::function<void(const QVariantList&)>& unique_value_receiver);

  // column widths, visibility and order (view state only: no step)
  void store_column_widths();
  void restore_column_widths();
  void refresh_model_view();
  void on_toggle_visible_column();
  void on_move_column_left();
  void on_move_column_right();

  // column statistics
  void clear_col_stats_cache() { core->clear_col_stats_cache(); }
  // Shows the cached figures of col_name (empty: the single selected column); true when shown.
  bool display_col_stats(const QString& col_name = {});
  // " Count: ...   |   Sum: ...   |   Std Dev: ... "
  // The Sum is `exact_sum` where given (whole numbers and exact decimals), else the count times the mean.
  QString status_bar_stats_text(qint64 total_rows, double mean, double std_var, const QString& exact_sum = {}) const;
  NumberFormatUtil number_format_util;

  // copying: the rows of one frame as tab-separated text with a header line, no index, in the given columns
  // (all when empty), first n rows (all when negative)
  static QString copy_text(const std::shared_ptr<const tavrixcore::DataFrame>& frame, const QStringList& columns,
                           qint64 n = -1);

  // toolbar levels and merging
  void on_analyze();
  void on_data_prep();
  void on_reset_toolbar_actions() override;
  void insert_actions() override;
  void remove_actions() override;

  std::optional<int> replacing_current_tab_id;
  bool replicate = false;

  // data-preparation commands: delete, sort and filter
  void on_delete_column();
  // quick_sort: the selected columns at once, all in one direction; otherwise through the sort dialog.
  void on_sort_column(bool quick_sort = false, bool quick_sort_is_ascending = true);
  void on_filter();
  // Asks a new name for each selected column; one step renames them once the names are given.
  void on_rename_column();
  // Asks a target type per selected column; one run converts every chosen column.
  void on_convert_column_type();
  void on_split_column();
  void on_group_by();
  void on_one_hot();
  void on_categorical_map();
  // Summaries opened as new worksheets; no step.
  void on_quick_stats();
  void on_quick_pivot();
  // initial_selected_col_list empty: the grid's selection is preselected. visualize_now_checked: the Visualize
  // box shown and ticked; a ticked box queues a chart of the result.
  void on_time_sample(const QStringList& initial_selected_col_list = {}, bool visualize_now_checked = true);
  // A new (or overwritten) column from the formula builder.
  void on_formula();
  // Replaces, in the clicked cell's column, every value equal to the clicked one by a typed value.
  void on_change_value();

  // Requests for a chart tab and for code tabs in "python", "sql" and "gpt" mode; no step of their own.
  void on_graph();
  void on_code();
  // Offers to make the column names SQL-friendly first; after a renaming the code tab is requested once it ran.
  void on_sql();
  void on_gpt();
  // SQL-friendly column names: the names SQL would not take as plain identifiers, in column order; the question
  // (true: nothing to rename, or the renaming was accepted and handed to the pipeline); the renaming itself,
  // one RENAME_COLUMNS step over those names (true when handed over).
  QStringList get_not_sql_friendly_cols() const;
  bool check_and_confirm_non_sql_friendly_columns();
  bool make_col_names_sql_friendly();
  // A RUN_SNIPPET step from the snippet library.
  void on_snippets();
  // Asks the worksheet's Cloud Worker for an advanced profile; the worksheet stays usable meanwhile.
  void on_profile();

  // data-preparation commands: missing values, join, spreadsheet round trip, applied code
  void on_handle_missing();
  void on_join();
  void on_xl_prep();

  // step list editing
  void on_steps();
  // Records code from a code tab as a RUN_SQL or RUN_CODE step; throws InvalidInputError for SQL without a
  // table name.
  void apply_custom_code(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                         bool run_on_node = false);
  // Cloud Worker set-up. The question offered before a command that needs a worker (true on Yes).
  bool ask_for_uploading_file_to_cloud_node();
  inline static const QString UPLOAD_QUESTION = QStringLiteral(
      "This operation requires a Tavrix AI Cloud Worker.\n\nWould you like to upload your data to a Cloud Worker?");
  // A command to carry out on the worksheet's tab once it has moved to a worker.
  using CommandAfterMove = std::function<void(WSTab& tab)>;
  // Opens the worker configuration dialog for the task; what it hands back reloads or reconfigures the tab. When
  // the worksheet moves to a worker (one chosen, or one started with "Start New" once ready), the tab that
  // replaces this one carries out then after its load.
  void start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then = {});
  // Replaces this tab by one on another worker, source, engine or sampling (a replica when asked), uploading
  // local or in-memory data to the worker first when requires_cloud_upload is set.
  void start_reconfigure_worksheet(tavrixcore::ConnConfPtr conn_conf,
                                   std::shared_ptr<const tavrixcore::SamplingSettings> sampling_settings,
                                   std::shared_ptr<tavrixcore::CloudNode> node, bool requires_cloud_upload,
                                   bool replicate = false);
  // The worker set-up, the heartbeat and the rebuild on a new worker process.
  WSWorkerLink& worker_link() const { return *_worker_link; }
  // The toolbar's quick sorts, the cell pop-up's quick filters and the histogram's bar filters.
  WSQuickSortFilter& quick_sort_filter() const { return *_quick_sort_filter; }

  // Exports the worksheet's code (a notebook, a code library, or a workflow with the worksheets it joins) on
  // its Cloud Worker, then shows the files or deploys the workflow.
  void on_ws_deploy();

  // Later parts of the application add their operations here as they are built: the steps dialog and
  // the worker-state follow-ups of loading; grid interaction (column selection, widths, cell pop-ups,
  // column statistics); the data-preparation commands (filter, sort, rename, SQL, code, formulas, pivots,
  // profiles, Excel round trips); Cloud Worker tasks and collaboration (activity, heartbeat, reconfiguring,
  // deployment); and model building and prediction.

  // activity pane and activity log
  // Shows (force_to_visible) or toggles the activity pane, then refreshes it with task.
  void on_activity(ColabTask task = ColabTask::VIEW_ALL, bool force_to_visible = false);
  // The activity log as text in the log dialog; its Save writes a text or Markdown file.
  void on_activity_log();
  // Shows the activity pane with the task carried out on it.
  void start_activity_task(ColabTask task);
  // Refills the pane when it is visible; without a task it keeps its view.
  void refresh_activity_pane(std::optional<ColabTask> task = std::nullopt);

  // model building, prediction and experiment services: the one-line entry points of the tab's model commands
  WSModelCommands& model_commands() const override { return *_model_commands; }
  WSDeployCommands& deploy_commands() const override { return *_deploy_commands; }
  void on_predict();
  // A chart of x_1 against y_1 and, when both are given, of x_2 against y_2.
  static QVariantList generate_plot_struct(const QString& x_1, const QString& y_1,
                                           const std::optional<QString>& x_2 = std::nullopt,
                                           const std::optional<QString>& y_2 = std::nullopt);
  // The worker heartbeat paused during a long worker task, and resumed.
  void starting_long_running_node_task() override;
  void long_running_node_task_finished() override;
  // Opened from a worksheet file, which it saves back to.
  bool is_worksheet_file() const override;
  // Hands a step to the step pipeline; false when the run was refused.
  bool run_step(const tavrixcore::Step& step, bool is_undo_redo, const QString& success_msg = {});

  // WSFeatureHost: what the feature units use of the tab (see there); the rest is declared above.
  int ws_tab_id() const override { return tab_id; }
  QString ws_tab_name() const override { return tab_name(); }
  bool is_closed() const override { return state() == TabState::DELETED; }
  bool worksheet_gone() const override;
  std::shared_ptr<tavrixcore::CloudNode> node() const override { return core->node(); }
  tavrixcore::EngConfPtr node_eng_conf() const override { return core->node_eng_conf(); }
  tavrixcore::ConnConfPtr conn_conf() const override { return core->conn_conf(); }
  QWidget* dialog_parent() const override { return mainwnd(); }
  QWidget* page() const override { return tab_widget; }
  MsgBox* alerts() const override { return alert_box.get(); }
  SignalRegistry* signal_hub() const override { return Tab::signal_hub(); }
  bool tab_ready() const override { return ready(); }
  bool jobs_idle() const override { return core->ready(); }
  bool ws_ready_check() override { return core->ws_ready_check(); }
  std::optional<int> progress_value() const override;
  void show_progress_bar(bool visible) override;
  void set_action_enabled(const QString& action_name, bool is_enabled = true) override {
    Tab::set_action_enabled(action_name, is_enabled);
  }
  void start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished, bool auto_disconnect = true) override;
  void start_ws_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) override {
    core->start_ws_job(job, std::move(on_finished));
  }
  bool heart_beat_on() const override { return core->heart_beat_on(); }
  bool run_step(const tavrixcore::Step& step) override { return run_step(step, false); }
  bool replay_step_list(const QList<tavrixcore::Step>& step_list) override {
    return core->run_step_list(step_list, false, true);
  }
  void fetch_worker_sample(const QString& success_msg) override { core->start_get_df_thread(false, success_msg); }
  void add_future_action(const FutureAction& action) override { core->add_future_action(action); }
  qsizetype future_action_count() const override { return core->future_action_count(); }
  void drop_future_actions_from(qsizetype index) override { core->drop_future_actions_from(index); }
  bool offer_move_to_worker(WSFeatureHost::CommandAfterMove then) override;
  void open_time_sample(const QStringList& columns) override { on_time_sample(columns, false); }
  void open_steps_dialog() override { on_steps(); }
  void refresh_activity() override { refresh_activity_pane(); }
  void sort_selected_columns(bool ascending) override { on_sort_column(true, ascending); }
  std::pair<std::optional<QString>, QVariant> clicked_cell() const override { return selected_cell_info(); }
  void forget_clicked_cell() override;
  QString hist_col_name() const override { return core->hist_col_name(); }
  std::optional<std::pair<QString, QVariant>> hist_filter(bool high) const override;
  bool note_worker_process_gone(const tavrixcore::OPResult& result) override {
    return core->note_worker_process_gone(result);
  }
  void clear_worker_process_gone() override { core->clear_worker_process_gone(); }
  bool rebuild_after_lost_process(const tavrixcore::OPResult& result, WSFeatureHost::CommandAfterMove then,
                                  const QString& note, bool ask) override;
  void mark_quiet_gone_clean_up() override { core->mark_quiet_gone_clean_up(); }
  void keep_steps_before_stopped_batch() override { core->keep_steps_before_stopped_batch(); }
  std::pair<QList<tavrixcore::Step>, bool> take_unsent_node_steps() override { return core->take_unsent_node_steps(); }
  std::optional<QList<tavrixcore::Step>> pending_replay() const override { return core->pending_replay(); }
  void set_pending_replay(const QList<tavrixcore::Step>& steps) override { core->set_pending_replay(steps); }

  std::unique_ptr<WSTabCore> core;
  // A child of the page widget, which goes with it.
  QPointer<WSTabUI> ui;
  QPointer<TVXTM> grid_model;

 protected:
  void _create_actions() override;
  void _create_widgets() override;

 private:
  // The source's total is not known and the sample took every row it asked for.
  bool _sample_filled_total_unknown() const;
  // The rows the load put into the application, before any step.
  qint64 _rows_loaded() const;
  // Tests run steps and answer the save dialog through it.
  friend struct WSTabTestAccess;
  // Model tests drive the build command.
  friend struct WSTabModelTestAccess;

  // readiness
  // loading and the grid
  void _update_grid_model();
  void _update_tab();
  void _update_data_tab_with_loaded_data();

  // step pipeline
  bool _run_step_list(const QList<tavrixcore::Step>& step_list, bool is_undo_redo = false, bool reset_steps = false,
                      bool trigger_auto_save = true, const QString& success_msg = {});
  void _display_step_op_result(const std::optional<QList<tavrixcore::OPResult>>& op_result_list);

  // change tracking
  void _reset_tab_name_with_edited_info();

  // saving and exporting: what the save dialog hands back
  void _on_save_dialog_ok(tavrixcore::ConnConfPtr output_conn_conf, tavrixcore::ConnConfPtr input_conn_conf,
                          bool save_mode, bool include_data);
  // Before a save onto target: true to write. When something else wrote the file since this tab read or wrote it,
  // the user chooses to overwrite it, to save under another name (Save As, asked now) or to cancel.
  bool _may_overwrite(const tavrixcore::ConnConfPtr& target);
  // Asks what to do with the unsaved changes an ended application left for the opened file.
  void _ask_about_left_autosave(const QString& msg, bool can_show);
  // Acts on a chosen path and file choice: writes the worksheet file or starts the export. The path's
  // own known extension wins over the choice; a path without one gets the choice's extension.

  void _update_row_count_label();
  // Carries out a deferred action handed over by the core once the tab is ready.
  void _on_future_action_due(const FutureAction& action);
  // Reports the end of loading of a replacement tab to the tab manager, once.
  void _send_replace_finished_signal(bool success);

  // The Model command; while a build runs it opens the build's status dialog instead.
  void _on_model(const ModelOption* model_option = nullptr,
                 const std::optional<QStringList>& selected_column_list = std::nullopt);
  std::unique_ptr<WSModelCommands> _model_commands;
  // the Deploy command: code export on the worker and workflow deployment
  std::unique_ptr<WSDeployCommands> _deploy_commands;

  // column selection and grid events
  void _handle_column_selection();
  void _highlight_selected_columns();
  void _on_table_row_pressed(int item);
  void _on_table_section_pressed(int item);
  void _on_table_section_clicked(int item);
  void _on_table_section_entered(int item);
  void _on_table_section_right_clicked(const QPoint& event);
  void _on_table_cell_clicked(const QModelIndex& item);
  void _on_table_cell_right_clicked(const QPoint& event);
  void _on_table_vertical_scrolled(int value);
  void _on_header_released();
  // The view's own selection (Ctrl+Space, select-all, selectColumn) taken as the column selection.
  void _connect_view_selection();
  void _on_view_selection_changed();
  void _select_current_column();
  // While the tab writes the view's selection itself, the view's selection changes are not taken back.
  struct ViewSelectionWrite {
    explicit ViewSelectionWrite(int& n) : n_(n) { ++n_; }
    ~ViewSelectionWrite() { --n_; }
    ViewSelectionWrite(const ViewSelectionWrite&) = delete;
    ViewSelectionWrite& operator=(const ViewSelectionWrite&) = delete;

   private:
    int& n_;
  };
  int _view_selection_writes = 0;
  void _popup_cell_popup();
  void _popup_action_menu(const QString& name, const std::optional<QString>& location = std::nullopt);
  QList<tavrixcore::ColViewStat>* _col_view_stat_list() const;
  void _before_step_run();

  // column statistics
  void _handle_col_stats_change();
  void _hide_col_stats();
  // `infinite`: the values the figures left out, said after them.
  void _display_status_bar_stats(qint64 total_rows, double mean, double std_var, qint64 infinite = 0,
                                 const QString& exact_sum = {});
  void _start_col_stats_thread(const QString& selected_column_name);
  // A selection's job starts once the event loop turns, the latest request only: a step run begun meanwhile
  // (a sort of the column just selected) changes the data, and its end asks again.
  struct PendingColStats {
    QString col_name;
    quint64 data_version = 0;
  };
  std::optional<PendingColStats> _pending_col_stats;
  void _request_col_stats(const QString& col_name);
  void _start_pending_col_stats();
  void _col_stats_thread_finished(ColStatsThread* col_stats_thread, quint64 data_version);

  // the toolbar's quick sorts, the cell pop-up's quick filters and the histogram's bar filters
  std::unique_ptr<WSQuickSortFilter> _quick_sort_filter;

  // data-preparation commands: the spreadsheet round trip's steps, result handlers
  // Yes when the data was changed by steps and the user wants the profile to compare with the loaded data.
  bool _profile_compare_to_original();
  void _handle_dp_file(const QString& dp_content, const QString& dp_error_and_warning = {});
  void _on_step_list_dialog_ok(const StepsReview& dialog);
  void _quick_stat_finished(QuickStatThread* quick_stat_thread);
  void _quick_pivot_finished(QuickPivotThread* quick_pivot_thread);
  void _start_creating_profile_thread_finished(CreateProfileThread* create_profile_thread);
  // the Cloud Worker set-up, the heartbeat and the rebuild on a new worker process
  std::unique_ptr<WSWorkerLink> _worker_link;

  void _copy_df();

  // activity pane and activity log
  void _on_comment_entry();
  // Copies the text selected in a bubble of the visible pane; false when there is none.
  bool _copy_activity_selection();
  // Writes the activity log to each path: Markdown for a ".md" suffix, plain text otherwise.
  void _save_activity_log(const QStringList& paths);

  void _connect_core();
  void _load_finished(LoaderThread* job);
  void _run_step_finished(StepThread* job);
  // Filter and formula steps from their dialogs: a failed run opens the dialog again over the user's text.
  struct StepRetry {
    bool is_filter = true;
    QString text;  // the filter expression or the formula
    QString new_column_name;
  };
  void _run_filter_text(const QString& filter_text);
  void _run_formula(const QString& new_column_name, const QString& formula_text, const QStringList& udf_code_list);
  // True when the job's one step is the one waiting in _step_retry and it failed: its dialog opens again.
  bool _reopen_failed_dialog(const StepThread* job);
  std::optional<StepRetry> _step_retry;
  void _on_untrusted_code_question(const QString& msg);
  QString _source_text() const;
  void _show_load_warnings(const tavrixcore::OPResult& result);
  bool _base_deleted = false;

 public:
  // Once the core has released the worksheet (its last job ended) and no job thread of the tab runs.
  bool releasable() const override;

 private:
};
