// The worksheet's view wiring and its table of actions, with the toolbar levels they switch between.
#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QScrollBar>

#include "foundation/app_conf.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "worksheet/ws_deploy_commands.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_quick_sort_filter.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"
#include "worksheet/ws_worker_link.h"

namespace {

// Releases of the mouse button on the grid's header, reported after the header has handled them.
class HeaderReleaseFilter : public QObject {
 public:
  // The parent owns the filter, so whoever installs it need not delete it. The class declares no
  // signals or slots of its own and so does without Q_OBJECT; the delayed call is a lambda, not a
  // named slot.
  HeaderReleaseFilter(QObject* parent, std::function<void()> on_release)
      : QObject(parent), on_release_(std::move(on_release)) {}

 protected:
  // A filter sees an event before the watched object does. The callback is therefore queued: it
  // runs when control is back in the event loop, by which time the header has finished its own
  // release handling, such as ending a column resize. Called directly, it would still read the
  // state from before the release.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The button is not looked at, so a right-button release is reported as well as a left one.
    // Using the filter as context object drops a queued call if the filter is destroyed before the
    // call is delivered.
    if (event->type() == QEvent::MouseButtonRelease)
      QMetaObject::invokeMethod(
          this, [this] { on_release_(); }, Qt::QueuedConnection);
    // The base returns false, which lets the release go on to the header. Returning true here
    // would swallow it, and the header would never finish a click, resize or move.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_release_;
};

}  // namespace

// Builds the page, then wires its signals to the tab's handlers. The WSTabUI must come first
// because each later connect takes a widget from it. The tab is the context object of these
// connections, so they end with the tab or with the sending widget, whichever goes first.
void WSTab::_create_widgets() {
  // The page widget owns this object and the tab holds it through a QPointer, so ui turns null by
  // itself when the page is destroyed. That is why insert_actions and remove_actions test it
  // before use.
  ui = new WSTabUI(tab_widget, tab_id, [this] { _on_comment_entry(); });
  connect(ui->row_count_label, &QLabel::linkActivated, this, [this](const QString& link) {
    // The label reports the target of the clicked link; a target other than LOAD_ALL_ROWS_LINK is
    // ignored here, so a new link in the row count text needs its own branch.
    if (link == LOAD_ALL_ROWS_LINK) on_load_all_rows();
  });
  connect(ui->stop_steps_button, &QPushButton::clicked, this, &WSTab::on_stop_steps);
  QTableView* view = ui->table_view;
  QHeaderView* header = view->horizontalHeader();
  // The headers' clicks select through the tab's own handlers alone: the view's selection of a pressed column
  // or row would also scroll it into view under the pointer, and the click would land on another section.
  for (QHeaderView* h : {header, view->verticalHeader()}) {
    // The null slot matches whatever slots of the view are connected to this signal, so they need
    // not be named. Connections to other receivers stay, which is why the tab's own handlers, with
    // the tab as receiver, are not affected.
    QObject::disconnect(h, SIGNAL(sectionPressed(int)), view, nullptr);
    // sectionEntered is what extends a selection while the mouse is dragged over the headers. With
    // the view's slot left connected, a drag would select through the view and through the tab at
    // the same time.
    QObject::disconnect(h, SIGNAL(sectionEntered(int)), view, nullptr);
  }
  // During one gesture the header emits pressed first, then entered for sections the pointer is
  // dragged onto, and clicked last, on release. The three handlers get their calls in that order,
  // and a drag can end without a click.
  connect(header, &QHeaderView::sectionPressed, this, &WSTab::_on_table_section_pressed);
  connect(header, &QHeaderView::sectionClicked, this, &WSTab::_on_table_section_clicked);
  connect(header, &QHeaderView::sectionEntered, this, &WSTab::_on_table_section_entered);
  // Qt emits this signal only while the widget's context menu policy is Qt::CustomContextMenu, and
  // this method does not set the policy. The same holds for the cell menu connected below. The
  // position passed is in widget coordinates, not a section or cell index.
  connect(header, &QHeaderView::customContextMenuRequested, this, &WSTab::_on_table_section_right_clicked);
  // valueChanged is emitted for scrolling done by code as well as by the user, so the handler must
  // cope with calls that the tab caused itself.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &WSTab::_on_table_vertical_scrolled);
  // Rows get a press handler alone. As the view's sectionEntered connection was cut above for this
  // header too, dragging along the row numbers does not extend a selection through the header's
  // signals.
  connect(view->verticalHeader(), &QHeaderView::sectionPressed, this, &WSTab::_on_table_row_pressed);
  connect(view, &QTableView::clicked, this, &WSTab::_on_table_cell_clicked);
  connect(view, &QTableView::customContextMenuRequested, this, &WSTab::_on_table_cell_right_clicked);
  // Mouse events of a scroll area arrive at its viewport, so a filter on the header itself would
  // miss them. Watching the release also covers the end of a column resize or move, for which
  // sectionClicked is no reliable sign.
  header->viewport()->installEventFilter(new HeaderReleaseFilter(this, [this] { _on_header_released(); }));
  // Ctrl+Space in the grid selects the current cell's column, as a click on its header does.
  auto* column_key = new QAction(view);
  column_key->setObjectName(QStringLiteral("select_column_key"));
  column_key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
  // The shortcut works only while the grid itself has the focus. With focus in another widget of
  // the page, such as a text box, Ctrl+Space stays with that widget.
  column_key->setShortcutContext(Qt::WidgetShortcut);
  // Being the view's child is not enough: a shortcut becomes active once its action is added to a
  // widget, and the shortcut context is judged from that widget.
  view->addAction(column_key);
  connect(column_key, &QAction::triggered, this, [this] { _select_current_column(); });
  // Delete and Backspace delete the selected columns while focus is in the tab; an edit box takes them first.
  auto* delete_key = new QAction(tab_widget);
  delete_key->setObjectName(QStringLiteral("delete_key"));
  // The delete_column row of the action table has no shortcut because the keys are bound here.
  // Binding the same key there as well could make it ambiguous, and Qt then triggers neither
  // action.
  delete_key->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
  // Unlike the Ctrl+Space action, this one listens from the whole page, children included. An edit
  // box still wins because it claims editing keys through the ShortcutOverride event that Qt sends
  // before it looks for shortcuts.
  delete_key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tab_widget->addAction(delete_key);
  connect(delete_key, &QAction::triggered, this, [this] { on_delete_column(); });
}

// Where an action shows: its location, the menu, toolbar and pop-up entries it sits under, and whether its
// toolbar button drops its children down.
struct ActionPlace {
  // The table uses three values: "both" by default, "main_menu" for entries kept off the toolbar,
  // and "popup" for the cell pop-up. An empty parent below means the entry hangs under nothing in
  // that place.
  QString location = QStringLiteral("both");
  std::optional<QString> menu;
  std::optional<QString> toolbar;
  std::optional<QString> popup;
  bool drop_down = false;
};

// One action of the worksheet tab; the table below lists them in the order they are created.
struct ActionRow {
  // Serves as the key for lookups: children name their parent by it, and on_reset_toolbar_actions
  // picks entries by it. A command offered in two places therefore has two rows with different
  // names, such as groupby_columns_analyze and groupby_columns_data_prep, calling the same
  // handler.
  QString name;
  std::optional<QString> text;
  std::optional<QString> tip;
  std::optional<QIcon> icon;
  ActionPlace place;
  std::optional<QString> shortcut;
  // Empty for the rows that merely hold others: the menu bar headings and the root of the cell
  // pop-up. Analyze and Prepare also hold children but do have a handler, which opens their
  // toolbar level.
  std::function<void()> handler;
  bool preview_only = false;  // shown only with the preview features on
};

namespace {

// This name and PREP are spelled out again in on_analyze and on_data_prep, which pass them to
// show_toolbar_sub_menu. A rename must be made in both places.
const QString ANALYZE = QStringLiteral("analyze");
const QString PREP = QStringLiteral("data_prep");
// A heading in the menu bar and a toolbar button are separate actions, so they need separate
// names: steps_main is the heading, while "steps" is the button.
const QString ADVANCED = QStringLiteral("advanced_main");
const QString STEPS_MAIN = QStringLiteral("steps_main");
const QString CELL_POPUP = QStringLiteral("cell_popup");
const QString TIME_SAMPLE_TIP = QStringLiteral("Time Sample to summarize for time and a numeric column");
const QString SNIPPETS_TIP = QStringLiteral("View and use code snippets");
const QString CODE_TIP = QStringLiteral("Run custom Python code");
const QString SQL_TIP = QStringLiteral("Run SQL query");
const QString GPT_TIP = QStringLiteral("Transform data using OpenAI GPT");

// A top-level entry in the menu bar and the toolbar, with a drop-down of its children.
ActionPlace top_drop() { return {.drop_down = true}; }
// A child in the parent's menu and drop-down list (and its sub-toolbar).
ActionPlace child(const QString& parent) { return {.menu = parent, .toolbar = parent}; }
// An entry under a menu of the menu bar and on the toolbar; menu_only: under the menu alone.
ActionPlace in_menu(const QString& menu, bool drop_down = false) { return {.menu = menu, .drop_down = drop_down}; }
// Used for the two quick sorts: they keep a menu entry and their shortcuts Ctrl+Down and Ctrl+Up
// without taking room on the toolbar.
ActionPlace menu_only(const QString& menu) { return {.location = QStringLiteral("main_menu"), .menu = menu}; }
// An entry under a menu of the menu bar and under another toolbar button.
ActionPlace sub(const QString& menu, const QString& toolbar) { return {.menu = menu, .toolbar = toolbar}; }
// A menu of the menu bar holding other entries.
ActionPlace menu_bar() { return {.location = QStringLiteral("main_menu")}; }
ActionPlace popup_root() { return {.location = QStringLiteral("popup")}; }
// The parent goes into popup, while menu and toolbar stay empty, so such an entry shows up in
// neither of those.
ActionPlace popup_in(const QString& parent) { return {.location = QStringLiteral("popup"), .popup = parent}; }

// The worksheet tab's action table by menu, in the order the actions are created (which orders the toolbar);
// the handlers are the tab's and its units' public commands.
QList<ActionRow> analyze(WSTab* w, IconManager& ic) {
  // clang-format off
  return {
      {ANALYZE, "Analyze", "Statistical Analysis", ic.analyze_icon(), top_drop(), {}, [w] { w->on_analyze(); }},
      {"profile", "Profile", "Advanced Data Profiling", ic.profile_icon(), child(ANALYZE), {},
       [w] { w->on_profile(); }},
      {"graph", "Graph", {}, ic.graph_icon(), child(ANALYZE), {}, [w] { w->on_graph(); }},
      {"groupby_columns_analyze", "Group By", "Group By (Summarize)", ic.groupby_columns_icon(), child(ANALYZE), {},
       [w] { w->on_group_by(); }},
      {"time_sample_analyze", "Time Sample", TIME_SAMPLE_TIP, ic.time_sample_icon(), child(ANALYZE), {},
       [w] { w->on_time_sample(); }},
      {"stats", "Quick Stats", "Quick Statistics", ic.quick_stats_icon(), child(ANALYZE), {},
       [w] { w->on_quick_stats(); }},
      {"pivot", "Quick Pivot", "Quick Pivot Table to groupby and summarize", ic.quick_pivot_icon(), child(ANALYZE),
       {}, [w] { w->on_quick_pivot(); }},
  };
  // clang-format on
}

// Some rows look alike but act differently: sort_column calls on_sort_column with its defaults and
// so goes through the sort dialog, whereas sort_asc and sort_desc go to the quick sort unit and
// sort at once.
QList<ActionRow> prepare(WSTab* w, IconManager& ic) {
  // clang-format off
  return {
      {PREP, "Prepare", "Data preparation and cleaning menu", ic.data_prep_icon(), top_drop(), {},
       [w] { w->on_data_prep(); }},
      {"sort_column", "Sort", {}, ic.sort_column_icon(), child(PREP), {}, [w] { w->on_sort_column(); }},
      {"sort_asc", "Sort Ascending", {}, ic.sort_asc_icon(), menu_only(PREP), "Ctrl+Down",
       [w] { w->quick_sort_filter().on_sort_asc(); }},
      {"sort_desc", "Sort Descending", {}, ic.sort_desc_icon(), menu_only(PREP), "Ctrl+Up",
       [w] { w->quick_sort_filter().on_sort_desc(); }},
      {"filter_column", "Filter", {}, ic.filter_column_icon(), child(PREP), "Ctrl+F", [w] { w->on_filter(); }},
      {"toggle_visible_column", "Show / Hide", "Show / Hide Columns", ic.toggle_visible_column_icon(), child(PREP),
       {}, [w] { w->on_toggle_visible_column(); }},
      {"move_left_column", "Move Left", "Move selected column(s) to left", ic.move_left_column_icon(), child(PREP),
       "Ctrl+Left", [w] { w->on_move_column_left(); }},
      {"move_right_column", "Move Right", "Move selected column(s) to right", ic.move_right_column_icon(),
       child(PREP), "Ctrl+Right", [w] { w->on_move_column_right(); }},
      {"delete_column", "Delete", "Delete selected column", ic.delete_columns_icon(), child(PREP), {},
       [w] { w->on_delete_column(); }},
      {"rename_column", "Rename", "Rename selected column", ic.rename_columns_icon(), child(PREP), "Ctrl+R",
       [w] { w->on_rename_column(); }},
      {"split_column", "Split", "Split Column using a certain character or text", ic.split_column_icon(), child(PREP),
       {}, [w] { w->on_split_column(); }},
      {"convert_column_type", "Convert", "Convert Data Type", ic.convert_column_type_icon(), child(PREP), {},
       [w] { w->on_convert_column_type(); }},
      {"missing", "Missing", "Handle missing values", ic.missing_icon(), child(PREP), {},
       [w] { w->on_handle_missing(); }},
      {"groupby_columns_data_prep", "Group By", "Group By (Summarize)", ic.groupby_columns_icon(), child(PREP), {},
       [w] { w->on_group_by(); }},
      {"time_sample_data_prep", "Time Sample", TIME_SAMPLE_TIP, ic.time_sample_icon(), child(PREP), {},
       [w] { w->on_time_sample(); }},
      {"categorical_map", "Categorical", "Map categorical values to index", ic.categorical_map_icon(), child(PREP),
       {}, [w] { w->on_categorical_map(); }},
      {"one_hot", "One Hot", "One Hot Encoding for Categorical Columns", ic.one_hot_icon(), child(PREP), {},
       [w] { w->on_one_hot(); }},
      {"join", "Join", "Join two Worksheets", ic.join_icon(), child(PREP), {}, [w] { w->on_join(); }},
      {"xl_prep", "Excel Prep", "Data preparation using Excel", ic.xl_prep_icon(), child(PREP), {},
       [w] { w->on_xl_prep(); }},
      {"formula", "Formula", "Add a Formula", ic.formula_icon(), child(PREP), {}, [w] { w->on_formula(); }},
      {"snippets", "Snippets", SNIPPETS_TIP, ic.snippets_icon(), child(PREP), {}, [w] { w->on_snippets(); }, true},
      {"code", "Code", CODE_TIP, ic.code_icon(), child(PREP), {}, [w] { w->on_code(); }},
      {"sql", "Query", SQL_TIP, ic.sql_icon(), child(PREP), {}, [w] { w->on_sql(); }},
      {"open_ai_gpt", "GPT", GPT_TIP, ic.open_ai_icon(), child(PREP), {}, [w] { w->on_gpt(); }},
  };
  // clang-format on
}

// Repeats several commands of the Prepare level so that they can be reached without opening it.
// The names differ by a trailing 2, but the first is snippet2, not snippets2, which matters when
// looking it up.
QList<ActionRow> advanced(WSTab* w, IconManager& ic) {
  // clang-format off
  return {
      {ADVANCED, "Advanced", {}, {}, menu_bar(), {}, {}},
      {"snippet2", "Snippets", SNIPPETS_TIP, ic.snippets_icon(), in_menu(ADVANCED), {}, [w] { w->on_snippets(); },
       true},
      {"code2", "Code", CODE_TIP, ic.code_icon(), in_menu(ADVANCED), {}, [w] { w->on_code(); }},
      {"sql2", "Query", SQL_TIP, ic.sql_icon(), in_menu(ADVANCED), {}, [w] { w->on_sql(); }},
      {"open_ai_gpt2", "GPT", GPT_TIP, ic.open_ai_icon(), in_menu(ADVANCED), {}, [w] { w->on_gpt(); }},
      {"model", "Model", "Create AI/ML models to predict the unknown", ic.model_icon(), in_menu(ADVANCED), "Ctrl+M",
       [w] { w->model_commands().on_model(nullptr, std::nullopt); }},
      {"predict", "Predict", "Predict the unknown using AI/ML models", ic.predict_icon(), in_menu(ADVANCED), "Ctrl+P",
       [w] { w->model_commands().on_predict(); }},
  };
  // clang-format on
}

// Undo, redo and the log have two parents: steps_main in the menu bar and the "steps" button on
// the toolbar, whose drop-down they fill. The button itself carries drop_down for that reason.
QList<ActionRow> steps(WSTab* w, IconManager& ic) {
  // clang-format off
  return {
      {STEPS_MAIN, "Steps", {}, {}, menu_bar(), {}, {}},
      {"steps", "Steps", "View and update all the steps executed so far", ic.steps_icon(), in_menu(STEPS_MAIN, true),
       {}, [w] { w->on_steps(); }},
      {"undo", "Undo", "Undo last step", ic.undo_icon(), sub(STEPS_MAIN, "steps"), "Ctrl+Z", [w] { w->on_undo(); }},
      {"redo", "Redo", "Redo last step that was undone", ic.redo_icon(), sub(STEPS_MAIN, "steps"), "Ctrl+Y",
       [w] { w->on_redo(); }},
      {"activity_log", "Logs", {}, ic.activity_log_icon(), sub(STEPS_MAIN, "steps"), {},
       [w] { w->on_activity_log(); }},
  };
  // clang-format on
}

// The main Activity entry calls on_activity with its defaults and so toggles the pane. The entries
// below it go through start_activity_task, which shows the pane and applies the chosen view, so
// choosing one never closes it.
QList<ActionRow> activity(WSTab* w, IconManager& ic) {
  const QString activity_main = WSTab::ACTIVITY + QStringLiteral("_main");
  // Builds a handler for a fixed task. The inner lambda must copy w and task, since both belong to
  // calls that have returned long before the action is triggered.
  const auto activity = [w](ColabTask task) { return [w, task] { w->start_activity_task(task); }; };
  const ActionPlace in_activity = sub(activity_main, WSTab::ACTIVITY);
  // clang-format off
  return {
      {activity_main, "Activity", {}, {}, menu_bar(), {}, {}},
      {WSTab::ACTIVITY, "Activity", "Open / close activity pane to view system logs and messages from all users",
       ic.activity_icon(), in_menu(activity_main, true), "Ctrl+A", [w] { w->on_activity(); }},
      {"view_user_comments_only", "View user comments only", "View user comments only, eliminating system activities",
       ic.filter_to_show_icon(), in_activity, {}, activity(ColabTask::VIEW_COMMENTS)},
      {"view_system_activities_only", "View system activities only",
       "View system activities only, eliminating user comments", ic.filter_to_show_icon(), in_activity, {},
       activity(ColabTask::VIEW_SYS_ALL_ACTIVITY)},
      {"view_system_activity_errors_only", "View system activity errors only",
       "View system activities which are about errors only, eliminating all other activities",
       ic.filter_to_remove_icon(), in_activity, {}, activity(ColabTask::VIEW_SYS_ERR_ACTIVITY)},
      {"view_all_activity_popup", "View all activities", "View all activities without any filtering",
       ic.activity_icon(), in_activity, {}, activity(ColabTask::VIEW_ALL)},
  };
  // clang-format on
}

// The names of these rows are used again in on_reset_toolbar_actions, which shows or hides them
// depending on where the worksheet lives. A new or renamed entry has to be entered there too, or
// its visibility is not adjusted.
QList<ActionRow> worker(WSTab* w, IconManager& ic) {
  const QString worker_main = WSTab::CLOUD_WORKER_CONFIG + QStringLiteral("_main");
  // Makes a handler that opens the configuration dialog for one task. It passes no follow-up
  // command, so after a move to a worker the replacing tab has nothing further to carry out.
  const auto worker = [w](CloudWorkerConfigTask task) {
    return [w, task] { w->start_cloud_worker_config_task(task); };
  };
  const ActionPlace in_worker = sub(worker_main, WSTab::CLOUD_WORKER_CONFIG);
  // clang-format off
  return {
      {worker_main, "Worker", {}, {}, menu_bar(), {}, {}},
      {WSTab::CLOUD_WORKER_CONFIG, "Worker", "View and configure Cloud Worker and sampling settings",
       ic.cloud_worker_config_icon(), in_menu(worker_main, true), {}, [w] { w->worker_link().on_cloud_worker_config_clicked(); }},
      {"upload_to_cloud", "Upload To Cloud",
       "Upload your local data to a Cloud Worker and start using advanced features", ic.upload_icon(), in_worker, {},
       worker(CloudWorkerConfigTask::UPLOAD_TO_CLOUD)},
      {"load_from_original", "Load fresh data", "Load fresh data from its original source and re-apply steps",
       ic.database_icon(), in_worker, {}, worker(CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE)},
      {"refresh_from_cloud", "Reload", "Get fresh data from Cloud Worker using sampling settings", ic.reload_icon(),
       in_worker, "F5", [w] { w->worker_link().on_cloud_reload(); }},
      {"replicate", "Replicate", "Replicate this tab using the same or different Cloud Worker and sampling settings",
       ic.replicate_icon(), in_worker, {}, worker(CloudWorkerConfigTask::REPLICATE)},
      {"change_data_source", "Change Data Source", "Change data source to read new data", ic.database_icon(),
       in_worker, {}, worker(CloudWorkerConfigTask::CHANGE_DATA_SOURCE)},
      {"change_sampling_settings", "Change Sampling",
       "Change sampling settings to reload fresh data and re-execute steps", ic.sample_icon(), in_worker, {},
       worker(CloudWorkerConfigTask::CHANGE_SAMPLING_SETTINGS)},
      {"change_engine", "Change Data Engine",
       "Change data processing engine to reload fresh data and re-execute steps", ic.engine_icon(), in_worker, {},
       worker(CloudWorkerConfigTask::CHANGE_ENGINE)},
      {"change_node", "Change Cloud Worker", "Change Cloud Worker to reload fresh data and re-execute steps",
       ic.cloud_icon, in_worker, {}, worker(CloudWorkerConfigTask::CHANGE_NODE)},
      {"view_node_details", "View Cloud Worker Details",
       "View Cloud Worker instance, capacity and worker information", ic.cloud_icon, in_worker, {},
       worker(CloudWorkerConfigTask::VIEW_NODE_DETAILS)},
  };
  // clang-format on
}

// Under the Steps menu, created after the worker's entries.
QList<ActionRow> deploy(WSTab* w, IconManager& ic) {
  // in_menu sets a menu parent but no toolbar parent, so Deploy stands on the toolbar as a button
  // of its own, not in the drop-down of the Steps button.
  return {
      {"deploy",
       "Deploy",
       "Deploy your work to production and execute data pipelines, build AI models, make predictions etc.",
       ic.deploy_icon(),
       in_menu(STEPS_MAIN),
       {},
       [w] { w->deploy_commands().on_ws_deploy(); }},
  };
}

// The cell pop-up: the clicked value's change and quick filters.
QList<ActionRow> cell_popup(WSTab* w, IconManager& ic) {
  // These handlers take no argument: the value they work on is the clicked cell recorded by the
  // tab, so the click has to be recorded before the pop-up opens.
  const ActionPlace in_cell = popup_in(CELL_POPUP);
  // clang-format off
  return {
      {CELL_POPUP, {}, {}, {}, popup_root(), {}, {}},
      {"change_value", "Change Values", "Change this value to a new one for ALL cells in this column",
       ic.change_value_icon(), in_cell, {}, [w] { w->on_change_value(); }},
      {"filter_to_remove", "Filter to remove cell value", "Filter and remove all rows with this value",
       ic.filter_to_remove_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_remove(); }},
      {"filter_to_show", "Filter to keep cell value", "Filter to remove other values, and only show only this value",
       ic.filter_to_show_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_show(); }},
      {"filter_to_show_l", "Filter to keep <", "Filter and only show rows less than this value",
       ic.filter_to_show_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_show_l(); }},
      {"filter_to_show_le", "Filter to keep <=", "Filter and only show rows less than or equal to this value",
       ic.filter_to_show_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_show_le(); }},
      {"filter_to_show_g", "Filter to keep >", "Filter and only show rows greater than this value",
       ic.filter_to_show_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_show_g(); }},
      {"filter_to_show_ge", "Filter to keep >=", "Filter and only show rows greater than or equal to this value",
       ic.filter_to_show_icon(), in_cell, {}, [w] { w->quick_sort_filter().on_filter_to_show_ge(); }},
      {"filter_in_popup", "Filter menu", "Open filter menu", ic.filter_column_icon(), in_cell, {},
       [w] { w->on_filter(); }},
  };
  // clang-format on
}

// Builds a new list on each call, with handlers that hold the plain tab pointer, so neither the
// list's handlers nor copies of them may be called after the tab is gone.
QList<ActionRow> action_rows(WSTab* w) {
  IconManager& ic = w->icons();
  return analyze(w, ic) + prepare(w, ic) + advanced(w, ic) + steps(w, ic) + activity(w, ic) + worker(w, ic) +
         deploy(w, ic) + cell_popup(w, ic);
}

}  // namespace

void WSTab::_create_actions() {
  // Read once per run of this method: switching the preview preference later leaves the actions
  // already created as they are.
  const bool preview = app_prefs.preview__view_preview_features();
  for (const ActionRow& r : action_rows(this)) {
    // A skipped row gets no action at all, not a hidden one, so code that looks up "snippets" or
    // "snippet2" must allow for its absence.
    if (r.preview_only && !preview) continue;
    // Designated initializers must follow the order in which the fields are declared. For "undo"
    // this passes location "both", menu parent steps_main, toolbar parent "steps", no pop-up
    // parent, shortcut Ctrl+Z and no drop-down.
    create_action(r.name, {.text = r.text,
                           .icon = r.icon,
                           .on_action = r.handler,
                           .location = r.place.location,
                           .tooltip = r.tip,
                           .shortcut = r.shortcut,
                           .menu_parent_name = r.place.menu,
                           .toolbar_parent_name = r.place.toolbar,
                           .popup_parent_name = r.place.popup,
                           .add_drop_down_menu_to_toolbar = r.place.drop_down});
  }
}

// ---- toolbar levels and merging

void WSTab::on_analyze() { show_toolbar_sub_menu(QStringLiteral("analyze")); }

void WSTab::on_data_prep() {
  // Preparation is the one level that also switches off the main window's toolbar actions;
  // on_analyze leaves them alone. It happens before the sub-menu is shown.
  set_mainwnd_toolbar_action_visibility(false);
  show_toolbar_sub_menu(QStringLiteral("data_prep"));
}

// Adjusts the Worker drop-down to the worksheet's state and marks unseen-at-a-glance details such
// as other users' comments on the Activity icon. The base runs first, so the visibility set here
// has the last word. The worker link must exist by then, whereas core may still be null.
void WSTab::on_reset_toolbar_actions() {
  Tab::on_reset_toolbar_actions();
  // A tab without a core counts as local, so it is never offered entries that need a worker.
  const bool local = !core || !core->node();
  const bool loadable = _worker_link->_has_loadable_original_conn_conf();
  // Exactly one of the three flags is true. With no node and no loadable source, Upload To Cloud
  // is shown; with no node but a loadable source, Load fresh data; with a node, the worker
  // entries, whatever the source.
  const bool upload_shown = local && !loadable;
  const bool load_fresh_shown = local && loadable;
  const bool worker_shown = !local;
  // Built on the first call and shared by all tabs, which is fine because it holds fixed names and
  // no state. The Worker button itself is not listed, so this method leaves its visibility alone.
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
    // Stands outside the popup_action test because the icon belongs to the action as a whole. The
    // core test comes first in the chain that reads the worksheet manager, as this method may run
    // without a core.
    if (a->name == ACTIVITY && core && core->wsm()->has_others_comment_in_activities())
      change_action_icon(ACTIVITY, icons().activity_icon_with_comment());
  }
}

// Counterpart of remove_actions. The tab's common actions go in first, then the page's own
// entries, and last the histogram filters are wired, which needs the entries that
// ui->insert_actions has just built.
void WSTab::insert_actions() {
  Tab::insert_actions();
  if (!ui) return;
  ui->insert_actions();
  // The view builds new entries on every insert: each gets its one connection here.
  if (ui->action_filter_hist_show_low) {
    // The filter unit is the receiver, so the connection ends with it and a click can't reach a
    // deleted unit. Connecting an entry that was already connected would run the filter twice per
    // click.
    connect(ui->action_filter_hist_show_low, &QAction::triggered, _quick_sort_filter.get(),
            &WSQuickSortFilter::on_filter_hist_low);
    // A new QAction starts enabled, so without this line entries inserted while the tab is busy
    // would accept a click in the middle of a running job.
    ui->action_filter_hist_show_low->setEnabled(ready());
  }
  if (ui->action_filter_hist_show_high) {
    // Tested and wired apart from the low entry, so either of the two may be absent without
    // affecting the other.
    connect(ui->action_filter_hist_show_high, &QAction::triggered, _quick_sort_filter.get(),
            &WSQuickSortFilter::on_filter_hist_high);
    ui->action_filter_hist_show_high->setEnabled(ready());
  }
}

// Undoes insert_actions in the same order, tab first and page second. The page may already have
// been destroyed, in which case its entries need no removal here.
void WSTab::remove_actions() {
  Tab::remove_actions();
  if (ui) ui->remove_actions();
}
