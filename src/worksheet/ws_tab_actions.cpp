// The worksheet's view wiring and its table of actions, with the toolbar levels they switch between.
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include "foundation/app_conf.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

namespace {

// Releases of the mouse button on the grid's header, reported after the header has handled them.
class HeaderReleaseFilter : public QObject {
 public:
  HeaderReleaseFilter(QObject* parent, std::function<void()> on_release)
      : QObject(parent), on_release_(std::move(on_release)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease)
      QMetaObject::invokeMethod(
          this, [this] { on_release_(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_release_;
};

}  // namespace

QString WSTab::not_available_msg(const QString& command) {
  return command + QStringLiteral(" is not available in this build yet.");
}

void WSTab::_not_available(const QString& command) {
  if (alert_box) alert_box->information(not_available_msg(command));
}

void WSTab::_create_widgets() {
  ui = new WSTabUI(tab_widget, tab_id, [this] { _on_comment_entry(); });
  connect(ui->row_count_label, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == LOAD_ALL_ROWS_LINK) on_load_all_rows();
  });
  QTableView* view = ui->table_view;
  QHeaderView* header = view->horizontalHeader();
  connect(header, &QHeaderView::sectionPressed, this, &WSTab::_on_table_section_pressed);
  connect(header, &QHeaderView::sectionClicked, this, &WSTab::_on_table_section_clicked);
  connect(header, &QHeaderView::sectionEntered, this, &WSTab::_on_table_section_entered);
  connect(header, &QHeaderView::customContextMenuRequested, this, &WSTab::_on_table_section_right_clicked);
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &WSTab::_on_table_vertical_scrolled);
  connect(view->verticalHeader(), &QHeaderView::sectionPressed, this, &WSTab::_on_table_row_pressed);
  connect(view, &QTableView::clicked, this, &WSTab::_on_table_cell_clicked);
  connect(view, &QTableView::customContextMenuRequested, this, &WSTab::_on_table_cell_right_clicked);
  header->viewport()->installEventFilter(new HeaderReleaseFilter(this, [this] { _on_header_released(); }));
}

void WSTab::_create_actions() {
  IconManager& ic = icons();
  const auto later = [this](const QString& command) { return [this, command] { _not_available(command); }; };
  const QString both = QStringLiteral("both");
  const QString main_menu = QStringLiteral("main_menu");
  const QString popup = QStringLiteral("popup");
  // A child shown in a parent's menu and drop-down list (and its sub-toolbar).
  const auto child = [&](const QString& name, const QString& text, const std::optional<QString>& tooltip,
                         const QIcon& icon, std::function<void()> handler, const QString& parent,
                         const std::optional<QString>& shortcut = std::nullopt) {
    create_action(name, {.text = text,
                         .icon = icon,
                         .on_action = std::move(handler),
                         .location = both,
                         .tooltip = tooltip,
                         .shortcut = shortcut,
                         .menu_parent_name = parent,
                         .toolbar_parent_name = parent});
  };
  const auto menu_child = [&](const QString& name, const QString& text, const std::optional<QString>& tooltip,
                              const QIcon& icon, std::function<void()> handler, const QString& menu_parent,
                              const std::optional<QString>& shortcut = std::nullopt,
                              const QString& location = QStringLiteral("both"), bool drop_down = false) {
    create_action(name, {.text = text,
                         .icon = icon,
                         .on_action = std::move(handler),
                         .location = location,
                         .tooltip = tooltip,
                         .shortcut = shortcut,
                         .menu_parent_name = menu_parent,
                         .add_drop_down_menu_to_toolbar = drop_down});
  };
  const auto menu_parent = [&](const QString& name, const QString& text) {
    create_action(name, {.text = text, .location = main_menu});
  };

  // Analyze
  create_action(QStringLiteral("analyze"), {.text = QStringLiteral("Analyze"),
                                            .icon = ic.analyze_icon(),
                                            .on_action = [this] { on_analyze(); },
                                            .location = both,
                                            .tooltip = QStringLiteral("Statistical Analysis"),
                                            .add_drop_down_menu_to_toolbar = true});
  const QString analyze = QStringLiteral("analyze");
  const QString time_sample_tip = QStringLiteral("Time Sample to summarize for time and a numeric column");
  child(
      QStringLiteral("profile"), QStringLiteral("Profile"), QStringLiteral("Advanced Data Profiling"),
      ic.profile_icon(), [this] { on_profile(); }, analyze);
  child(
      QStringLiteral("graph"), QStringLiteral("Graph"), std::nullopt, ic.graph_icon(), [this] { on_graph(); }, analyze);
  child(
      QStringLiteral("groupby_columns_analyze"), QStringLiteral("Group By"), QStringLiteral("Group By (Summarize)"),
      ic.groupby_columns_icon(), [this] { on_group_by(); }, analyze);
  child(
      QStringLiteral("time_sample_analyze"), QStringLiteral("Time Sample"), time_sample_tip, ic.time_sample_icon(),
      [this] { on_time_sample(); }, analyze);
  child(
      QStringLiteral("stats"), QStringLiteral("Quick Stats"), QStringLiteral("Quick Statistics"), ic.quick_stats_icon(),
      [this] { on_quick_stats(); }, analyze);
  child(
      QStringLiteral("pivot"), QStringLiteral("Quick Pivot"),
      QStringLiteral("Quick Pivot Table to groupby and summarize"), ic.quick_pivot_icon(), [this] { on_quick_pivot(); },
      analyze);

  // Prepare
  create_action(QStringLiteral("data_prep"), {.text = QStringLiteral("Prepare"),
                                              .icon = ic.data_prep_icon(),
                                              .on_action = [this] { on_data_prep(); },
                                              .location = both,
                                              .tooltip = QStringLiteral("Data preparation and cleaning menu"),
                                              .add_drop_down_menu_to_toolbar = true});
  const QString prep = QStringLiteral("data_prep");
  child(
      QStringLiteral("sort_column"), QStringLiteral("Sort"), std::nullopt, ic.sort_column_icon(),
      [this] { on_sort_column(); }, prep);
  menu_child(
      QStringLiteral("sort_asc"), QStringLiteral("Sort Ascending"), std::nullopt, ic.sort_asc_icon(),
      [this] { _on_sort_asc(); }, prep, QStringLiteral("Ctrl+Down"), main_menu);
  menu_child(
      QStringLiteral("sort_desc"), QStringLiteral("Sort Descending"), std::nullopt, ic.sort_desc_icon(),
      [this] { _on_sort_desc(); }, prep, QStringLiteral("Ctrl+Up"), main_menu);
  child(
      QStringLiteral("filter_column"), QStringLiteral("Filter"), std::nullopt, ic.filter_column_icon(),
      [this] { on_filter(); }, prep, QStringLiteral("Ctrl+F"));
  child(
      QStringLiteral("toggle_visible_column"), QStringLiteral("Show / Hide"), QStringLiteral("Show / Hide Columns"),
      ic.toggle_visible_column_icon(), [this] { on_toggle_visible_column(); }, prep);
  child(
      QStringLiteral("move_left_column"), QStringLiteral("Move Left"),
      QStringLiteral("Move selected column(s) to left"), ic.move_left_column_icon(), [this] { on_move_column_left(); },
      prep, QStringLiteral("Ctrl+Left"));
  child(
      QStringLiteral("move_right_column"), QStringLiteral("Move Right"),
      QStringLiteral("Move selected column(s) to right"), ic.move_right_column_icon(),
      [this] { on_move_column_right(); }, prep, QStringLiteral("Ctrl+Right"));
  child(
      QStringLiteral("delete_column"), QStringLiteral("Delete"), QStringLiteral("Delete selected column"),
      ic.delete_columns_icon(), [this] { on_delete_column(); }, prep);
  child(
      QStringLiteral("rename_column"), QStringLiteral("Rename"), QStringLiteral("Rename selected column"),
      ic.rename_columns_icon(), [this] { on_rename_column(); }, prep, QStringLiteral("Ctrl+R"));
  child(
      QStringLiteral("split_column"), QStringLiteral("Split"),
      QStringLiteral("Split Column using a certain character or text"), ic.split_column_icon(),
      [this] { on_split_column(); }, prep);
  child(
      QStringLiteral("convert_column_type"), QStringLiteral("Convert"), QStringLiteral("Convert Data Type"),
      ic.convert_column_type_icon(), [this] { on_convert_column_type(); }, prep);
  child(
      QStringLiteral("missing"), QStringLiteral("Missing"), QStringLiteral("Handle missing values"), ic.missing_icon(),
      [this] { on_handle_missing(); }, prep);
  child(
      QStringLiteral("groupby_columns_data_prep"), QStringLiteral("Group By"), QStringLiteral("Group By (Summarize)"),
      ic.groupby_columns_icon(), [this] { on_group_by(); }, prep);
  child(
      QStringLiteral("time_sample_data_prep"), QStringLiteral("Time Sample"), time_sample_tip, ic.time_sample_icon(),
      [this] { on_time_sample(); }, prep);
  child(
      QStringLiteral("categorical_map"), QStringLiteral("Categorical"),
      QStringLiteral("Map categorical values to index"), ic.categorical_map_icon(), [this] { on_categorical_map(); },
      prep);
  child(
      QStringLiteral("one_hot"), QStringLiteral("One Hot"), QStringLiteral("One Hot Encoding for Categorical Columns"),
      ic.one_hot_icon(), [this] { on_one_hot(); }, prep);
  child(
      QStringLiteral("join"), QStringLiteral("Join"), QStringLiteral("Join two Worksheets"), ic.join_icon(),
      [this] { on_join(); }, prep);
  child(
      QStringLiteral("xl_prep"), QStringLiteral("Excel Prep"), QStringLiteral("Data preparation using Excel"),
      ic.xl_prep_icon(), [this] { on_xl_prep(); }, prep);
  child(
      QStringLiteral("formula"), QStringLiteral("Formula"), QStringLiteral("Add a Formula"), ic.formula_icon(),
      [this] { on_formula(); }, prep);
  const QString snippets_tip = QStringLiteral("View and use code snippets");
  const QString code_tip = QStringLiteral("Run custom Python code");
  const QString sql_tip = QStringLiteral("Run SQL query");
  const QString gpt_tip = QStringLiteral("Transform data using OpenAI GPT");
  if (app_prefs.preview__view_preview_features())
    child(
        QStringLiteral("snippets"), QStringLiteral("Snippets"), snippets_tip, ic.snippets_icon(),
        [this] { on_snippets(); }, prep);
  child(
      QStringLiteral("code"), QStringLiteral("Code"), code_tip, ic.code_icon(), [this] { on_code(); }, prep);
  child(
      QStringLiteral("sql"), QStringLiteral("Query"), sql_tip, ic.sql_icon(), [this] { on_sql(); }, prep);
  child(
      QStringLiteral("open_ai_gpt"), QStringLiteral("GPT"), gpt_tip, ic.open_ai_icon(), [this] { on_gpt(); }, prep);

  // Advanced
  const QString advanced = QStringLiteral("advanced_main");
  menu_parent(advanced, QStringLiteral("Advanced"));
  if (app_prefs.preview__view_preview_features())
    menu_child(
        QStringLiteral("snippet2"), QStringLiteral("Snippets"), snippets_tip, ic.snippets_icon(),
        [this] { on_snippets(); }, advanced);
  menu_child(
      QStringLiteral("code2"), QStringLiteral("Code"), code_tip, ic.code_icon(), [this] { on_code(); }, advanced);
  menu_child(
      QStringLiteral("sql2"), QStringLiteral("Query"), sql_tip, ic.sql_icon(), [this] { on_sql(); }, advanced);
  menu_child(
      QStringLiteral("open_ai_gpt2"), QStringLiteral("GPT"), gpt_tip, ic.open_ai_icon(), [this] { on_gpt(); },
      advanced);
  menu_child(
      QStringLiteral("model"), QStringLiteral("Model"), QStringLiteral("Create AI/ML models to predict the unknown"),
      ic.model_icon(), [this] { _on_model(nullptr, std::nullopt); }, advanced, QStringLiteral("Ctrl+M"));
  menu_child(QStringLiteral("predict"), QStringLiteral("Predict"),
             QStringLiteral("Predict the unknown using AI/ML models"), ic.predict_icon(),
             later(QStringLiteral("Predict")), advanced, QStringLiteral("Ctrl+P"));

  // Steps
  const QString steps_main = QStringLiteral("steps_main");
  menu_parent(steps_main, QStringLiteral("Steps"));
  menu_child(
      QStringLiteral("steps"), QStringLiteral("Steps"), QStringLiteral("View and update all the steps executed so far"),
      ic.steps_icon(), [this] { on_steps(); }, steps_main, std::nullopt, both, true);
  const auto steps_child = [&](const QString& name, const QString& text, const std::optional<QString>& tooltip,
                               const QIcon& icon, std::function<void()> handler,
                               const std::optional<QString>& shortcut = std::nullopt) {
    create_action(name, {.text = text,
                         .icon = icon,
                         .on_action = std::move(handler),
                         .location = both,
                         .tooltip = tooltip,
                         .shortcut = shortcut,
                         .menu_parent_name = steps_main,
                         .toolbar_parent_name = QStringLiteral("steps")});
  };
  steps_child(
      QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("Undo last step"), ic.undo_icon(),
      [this] { on_undo(); }, QStringLiteral("Ctrl+Z"));
  steps_child(
      QStringLiteral("redo"), QStringLiteral("Redo"), QStringLiteral("Redo last step that was undone"), ic.redo_icon(),
      [this] { on_redo(); }, QStringLiteral("Ctrl+Y"));
  steps_child(QStringLiteral("activity_log"), QStringLiteral("Logs"), std::nullopt, ic.activity_log_icon(),
              [this] { on_activity_log(); });

  // Activity
  const QString activity_main = ACTIVITY + QStringLiteral("_main");
  menu_parent(activity_main, QStringLiteral("Activity"));
  menu_child(
      ACTIVITY, QStringLiteral("Activity"),
      QStringLiteral("Open / close activity pane to view system logs and messages from all users"), ic.activity_icon(),
      [this] { on_activity(); }, activity_main, QStringLiteral("Ctrl+A"), both, true);
  const auto sub_child = [&](const QString& name, const QString& text, const QString& tooltip, const QIcon& icon,
                             const QString& menu, const QString& parent, std::function<void()> handler = {}) {
    create_action(name, {.text = text,
                         .icon = icon,
                         .on_action = handler ? std::move(handler) : later(text),
                         .location = both,
                         .tooltip = tooltip,
                         .menu_parent_name = menu,
                         .toolbar_parent_name = parent});
  };
  sub_child(QStringLiteral("view_user_comments_only"), QStringLiteral("View user comments only"),
            QStringLiteral("View user comments only, eliminating system activities"), ic.filter_to_show_icon(),
            activity_main, ACTIVITY, [this] { _start_activity_task(ColabTask::VIEW_COMMENTS); });
  sub_child(QStringLiteral("view_system_activities_only"), QStringLiteral("View system activities only"),
            QStringLiteral("View system activities only, eliminating user comments"), ic.filter_to_show_icon(),
            activity_main, ACTIVITY, [this] { _start_activity_task(ColabTask::VIEW_SYS_ALL_ACTIVITY); });
  sub_child(QStringLiteral("view_system_activity_errors_only"), QStringLiteral("View system activity errors only"),
            QStringLiteral("View system activities which are about errors only, eliminating all other activities"),
            ic.filter_to_remove_icon(), activity_main, ACTIVITY,
            [this] { _start_activity_task(ColabTask::VIEW_SYS_ERR_ACTIVITY); });
  sub_child(QStringLiteral("view_all_activity_popup"), QStringLiteral("View all activities"),
            QStringLiteral("View all activities without any filtering"), ic.activity_icon(), activity_main, ACTIVITY,
            [this] { _start_activity_task(ColabTask::VIEW_ALL); });

  // Worker
  const QString worker_main = CLOUD_WORKER_CONFIG + QStringLiteral("_main");
  menu_parent(worker_main, QStringLiteral("Worker"));
  menu_child(
      CLOUD_WORKER_CONFIG, QStringLiteral("Worker"),
      QStringLiteral("View and configure Cloud Worker and sampling settings"), ic.cloud_worker_config_icon(),
      [this] { _on_cloud_worker_config_clicked(); }, worker_main, std::nullopt, both, true);
  const auto worker = [&](const QString& name, const QString& text, const QString& tooltip, const QIcon& icon,
                          CloudWorkerConfigTask task) {
    sub_child(name, text, tooltip, icon, worker_main, CLOUD_WORKER_CONFIG,
              [this, task] { start_cloud_worker_config_task(task); });
  };
  worker(QStringLiteral("upload_to_cloud"), QStringLiteral("Upload To Cloud"),
         QStringLiteral("Upload your local data to a Cloud Worker and start using advanced features"), ic.upload_icon(),
         CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
  worker(QStringLiteral("load_from_original"), QStringLiteral("Load fresh data"),
         QStringLiteral("Load fresh data from its original source and re-apply steps"), ic.database_icon(),
         CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE);
  create_action(QStringLiteral("refresh_from_cloud"),
                {.text = QStringLiteral("Reload"),
                 .icon = ic.reload_icon(),
                 .on_action = [this] { _on_cloud_reload(); },
                 .location = both,
                 .tooltip = QStringLiteral("Get fresh data from Cloud Worker using sampling settings"),
                 .shortcut = QStringLiteral("F5"),
                 .menu_parent_name = worker_main,
                 .toolbar_parent_name = CLOUD_WORKER_CONFIG});
  worker(QStringLiteral("replicate"), QStringLiteral("Replicate"),
         QStringLiteral("Replicate this tab using the same or different Cloud Worker and sampling settings"),
         ic.replicate_icon(), CloudWorkerConfigTask::REPLICATE);
  worker(QStringLiteral("change_data_source"), QStringLiteral("Change Data Source"),
         QStringLiteral("Change data source to read new data"), ic.database_icon(),
         CloudWorkerConfigTask::CHANGE_DATA_SOURCE);
  worker(QStringLiteral("change_sampling_settings"), QStringLiteral("Change Sampling"),
         QStringLiteral("Change sampling settings to reload fresh data and re-execute steps"), ic.sample_icon(),
         CloudWorkerConfigTask::CHANGE_SAMPLING_SETTINGS);
  worker(QStringLiteral("change_engine"), QStringLiteral("Change Data Engine"),
         QStringLiteral("Change data processing engine to reload fresh data and re-execute steps"), ic.engine_icon(),
         CloudWorkerConfigTask::CHANGE_ENGINE);
  worker(QStringLiteral("change_node"), QStringLiteral("Change Cloud Worker"),
         QStringLiteral("Change Cloud Worker to reload fresh data and re-execute steps"), ic.cloud_icon,
         CloudWorkerConfigTask::CHANGE_NODE);
  worker(QStringLiteral("view_node_details"), QStringLiteral("View Cloud Worker Details"),
         QStringLiteral("View Cloud Worker instance, capacity and worker information"), ic.cloud_icon,
         CloudWorkerConfigTask::VIEW_NODE_DETAILS);

  // Deploy
  menu_child(
      QStringLiteral("deploy"), QStringLiteral("Deploy"),
      QStringLiteral("Deploy your work to production and execute data pipelines, build AI models, make "
                     "predictions etc."),
      ic.deploy_icon(), [this] { on_ws_deploy(); }, steps_main);

  // Cell pop-up
  const QString cell_popup = QStringLiteral("cell_popup");
  create_action(cell_popup, {.location = popup});
  const auto cell = [&](const QString& name, const QString& text, const QString& tooltip, const QIcon& icon,
                        std::function<void()> handler) {
    create_action(name, {.text = text,
                         .icon = icon,
                         .on_action = std::move(handler),
                         .location = popup,
                         .tooltip = tooltip,
                         .popup_parent_name = cell_popup});
  };
  cell(QStringLiteral("change_value"), QStringLiteral("Change Values"),
       QStringLiteral("Change this value to a new one for ALL cells in this column"), ic.change_value_icon(),
       [this] { on_change_value(); });
  cell(QStringLiteral("filter_to_remove"), QStringLiteral("Filter to remove cell value"),
       QStringLiteral("Filter and remove all rows with this value"), ic.filter_to_remove_icon(),
       [this] { _on_filter_to_remove(); });
  cell(QStringLiteral("filter_to_show"), QStringLiteral("Filter to keep cell value"),
       QStringLiteral("Filter to remove other values, and only show only this value"), ic.filter_to_show_icon(),
       [this] { _on_filter_to_show(); });
  cell(QStringLiteral("filter_to_show_l"), QStringLiteral("Filter to keep <"),
       QStringLiteral("Filter and only show rows less than this value"), ic.filter_to_show_icon(),
       [this] { _on_filter_to_show_l(); });
  cell(QStringLiteral("filter_to_show_le"), QStringLiteral("Filter to keep <="),
       QStringLiteral("Filter and only show rows less than or equal to this value"), ic.filter_to_show_icon(),
       [this] { _on_filter_to_show_le(); });
  cell(QStringLiteral("filter_to_show_g"), QStringLiteral("Filter to keep >"),
       QStringLiteral("Filter and only show rows greater than this value"), ic.filter_to_show_icon(),
       [this] { _on_filter_to_show_g(); });
  cell(QStringLiteral("filter_to_show_ge"), QStringLiteral("Filter to keep >="),
       QStringLiteral("Filter and only show rows greater than or equal to this value"), ic.filter_to_show_icon(),
       [this] { _on_filter_to_show_ge(); });
  cell(QStringLiteral("filter_in_popup"), QStringLiteral("Filter menu"), QStringLiteral("Open filter menu"),
       ic.filter_column_icon(), [this] { on_filter(); });
}

// ---- toolbar levels and merging

void WSTab::on_analyze() { show_toolbar_sub_menu(QStringLiteral("analyze")); }

void WSTab::on_data_prep() {
  set_mainwnd_toolbar_action_visibility(false);
  show_toolbar_sub_menu(QStringLiteral("data_prep"));
}

void WSTab::on_reset_toolbar_actions() {
  Tab::on_reset_toolbar_actions();
  const bool local = !core || !core->node;
  const bool loadable = _has_loadable_original_conn_conf();
  const bool upload_shown = local && !loadable;
  const bool load_fresh_shown = local && loadable;
  const bool worker_shown = !local;
  static const QStringList worker_entries{
      QStringLiteral("refresh_from_cloud"), QStringLiteral("replicate"),     QStringLiteral("change_data_source"),
      QStringLiteral("change_node"),        QStringLiteral("change_engine"), QStringLiteral("change_sampling_settings"),
      QStringLiteral("view_node_details")};
  for (const auto& a : std::as_const(tab_action_list)) {
    if (a->popup_action) {
      if (a->name == QLatin1String("upload_to_cloud"))
        a->popup_action->setVisible(upload_shown);
      else if (a->name == QLatin1String("load_from_original"))
        a->popup_action->setVisible(load_fresh_shown);
      else if (worker_entries.contains(a->name))
        a->popup_action->setVisible(worker_shown);
    }
    if (a->name == ACTIVITY && core && core->wsm->has_others_comment_in_activities())
      change_action_icon(ACTIVITY, icons().activity_icon_with_comment());
  }
}

void WSTab::insert_actions() {
  Tab::insert_actions();
  if (!ui) return;
  ui->insert_actions();
  // The view builds new entries on every insert: each gets its one connection here.
  if (ui->action_filter_hist_show_low) {
    connect(ui->action_filter_hist_show_low, &QAction::triggered, this, &WSTab::_on_filter_hist_low);
    ui->action_filter_hist_show_low->setEnabled(ready());
  }
  if (ui->action_filter_hist_show_high) {
    connect(ui->action_filter_hist_show_high, &QAction::triggered, this, &WSTab::_on_filter_hist_high);
    ui->action_filter_hist_show_high->setEnabled(ready());
  }
}

void WSTab::remove_actions() {
  Tab::remove_actions();
  if (ui) ui->remove_actions();
}
