// The Explore tab's action table and the visibility of its file and connection commands by the current page.
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_tab.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/api_base/conn_conf.h"

using tavrixcore::TVXConn;

// The function-local static is built once, on the first call, and each later call returns a
// reference to the same list. Its order is the order in which _connection_action_rows creates the
// New Connection entries.
const QList<std::pair<TVXConn, QString>>& Exp2Tab::new_connection_kinds() {
  // Each suffix is appended to ACTION_NAME_NEW_CONNECTION to form an action name: S3 gives
  // new_connection_s3 and DB2 gives new_connection_Db2. Because the suffixes are written out and
  // not taken from the display names, a changed display name leaves the action names alone. They
  // must stay distinct, and their mixed case counts, since QString comparison is case-sensitive by
  // default.
  static const QList<std::pair<TVXConn, QString>> kinds = {
      {TVXConn::S3, QStringLiteral("_s3")},
      {TVXConn::POSTGRESQL, QStringLiteral("_PostgreSQL")},
      {TVXConn::MYSQL, QStringLiteral("_MySQL")},
      {TVXConn::SNOWFLAKE, QStringLiteral("_Snowflake")},
      {TVXConn::REDSHIFT, QStringLiteral("_Redshift")},
      {TVXConn::SQLITE, QStringLiteral("_SQLite")},
      {TVXConn::TRINO, QStringLiteral("_Trino")},
      {TVXConn::DREMIO, QStringLiteral("_Dremio")},
      {TVXConn::ORACLE, QStringLiteral("_Oracle")},
      {TVXConn::MSSQL, QStringLiteral("_MSSQL")},
      {TVXConn::ELASTICSEARCH, QStringLiteral("_ElasticSearch")},
      {TVXConn::OPENSEARCH, QStringLiteral("_Opensearch")},
      {TVXConn::DYNAMODB, QStringLiteral("_DynamoDB")},
      {TVXConn::COCKROACHDB, QStringLiteral("_CockroachDB")},
      {TVXConn::HANA, QStringLiteral("_Hana")},
      {TVXConn::ATHENA, QStringLiteral("_Athena")},
      {TVXConn::TERADATA, QStringLiteral("_Teradata")},
      {TVXConn::DB2, QStringLiteral("_Db2")},
      {TVXConn::CLOUDERA, QStringLiteral("_Cloudera")},
      {TVXConn::HIVE, QStringLiteral("_Hive")},
      {TVXConn::CUSTOM_DB, QStringLiteral("_Custom_DB")},
  };
  return kinds;
}

namespace {

using Handler = std::function<void(Exp2Tab&)>;

// These names tie rows together: a group row is created under one of them, and its entries give it
// as their parent. The four popup names are also spelled out as literals in exp2_tab.cpp, where
// _find_popup compares them exactly, so a rename has to be made in both places.
const QString EXPLORE_MENU = QStringLiteral("explore2_menu");
const QString REGION_POPUP = QStringLiteral("region_popup");
const QString CONN_POPUP = QStringLiteral("conn_popup");
const QString WORKER_POPUP = QStringLiteral("worker_conn_popup");
const QString SERVICE_POPUP = QStringLiteral("external_service_popup");

// A menu row only groups entries. Fields left out of the designated initializer keep the defaults
// of Exp2TabActionDef, so it has no icon, no handler and no parent.
Exp2TabActionDef menu(const QString& name, const QString& text) {
  return Exp2TabActionDef{.name = name, .text = text, .location = QStringLiteral("main_menu")};
}

// Makes the row for a context menu itself, not for an entry in it. _find_popup looks for the name
// together with the location "popup", so both have to stay as they are.
Exp2TabActionDef popup(const QString& name) {
  return Exp2TabActionDef{.name = name, .location = QStringLiteral("popup")};
}

// A command in the toolbar and the Explore menu.
Exp2TabActionDef explore_cmd(const QString& name, const QString& text, QIcon (IconManager::*icon)(),
                             const QString& tooltip, Handler handler) {
  // Callers pass member pointers such as &Exp2Tab::_on_copy, which std::function<void(Exp2Tab&)>
  // invokes on the tab it is given. The handlers are protected, so the pointers have to be named
  // inside Exp2Tab's own functions; this free helper only sees the finished Handler.
  return Exp2TabActionDef{.name = name,
                          .text = text,
                          .icon = icon,
                          .tooltip = tooltip,
                          .handler = std::move(handler),
                          .location = QStringLiteral("both"),
                          .menu_parent_name = EXPLORE_MENU};
}

// An entry of a context menu only.
Exp2TabActionDef popup_cmd(const QString& name, const QString& text, QIcon (IconManager::*icon)(),
                           const QString& tooltip, Handler handler, const QString& parent) {
  return Exp2TabActionDef{.name = name,
                          .text = text,
                          .icon = icon,
                          .tooltip = tooltip,
                          .handler = std::move(handler),
                          .location = QStringLiteral("popup"),
                          .popup_parent_name = parent};
}

}  // namespace

// Joins the families in the order in which _create_actions walks them: 14 file, 4 deploy, 30
// connection and 14 worker rows make 62, so a new row or connection kind changes the total stated
// in the header. Every parent that a row names, whether menu, toolbar button or popup, stands
// earlier in the list; keep it so when adding rows. The region popup, for instance, is the second
// file row, although its entries come from the connection and worker families.
QList<Exp2TabActionDef> Exp2Tab::action_table() {
  return _file_action_rows() + _deploy_action_rows() + _connection_action_rows() + _worker_action_rows();
}

QList<Exp2TabActionDef> Exp2Tab::_file_action_rows() {
  // The menu group and the toolbar button need separate names, because upload_files and
  // upload_directory name both as parents: upload_main in the menu and upload in the toolbar.
  const QString upload_main = ACTION_NAME_UPLOAD + QStringLiteral("_main");
  QList<Exp2TabActionDef> rows;
  // Pressing Upload does the same as Upload files: both call _on_upload(false), and only the
  // directory row passes true. These rows use lambdas because a default argument is not part of a
  // member pointer's type, so &Exp2Tab::_on_upload would not convert to a handler that takes just
  // the tab.
  rows << menu(EXPLORE_MENU, QStringLiteral("Explore")) << popup(REGION_POPUP)
       << explore_cmd(QStringLiteral("reload"), QStringLiteral("Reload"), &IconManager::reload_icon,
                      QStringLiteral("Reload"), &Exp2Tab::_on_reload)
       << explore_cmd(ACTION_NAME_COPY, QStringLiteral("Copy"), &IconManager::copy_icon,
                      QStringLiteral("Copy selected files and folders"), &Exp2Tab::_on_copy)
       << explore_cmd(ACTION_NAME_PASTE, QStringLiteral("Paste"), &IconManager::copy_icon,
                      QStringLiteral("Paste selected files and folders"), &Exp2Tab::_on_paste)
       << menu(upload_main, QStringLiteral("Upload"))
       << Exp2TabActionDef{.name = ACTION_NAME_UPLOAD,
                           .text = QStringLiteral("Upload"),
                           .icon = &IconManager::upload_icon,
                           .tooltip = QStringLiteral("Upload files to this target"),
                           .handler = [](Exp2Tab& t) { t._on_upload(false); },
                           .location = QStringLiteral("both"),
                           .menu_parent_name = upload_main,
                           .add_drop_down_menu_to_toolbar = true}
       << Exp2TabActionDef{.name = ACTION_NAME_UPLOAD_FILES,
                           .text = QStringLiteral("Upload files"),
                           .icon = &IconManager::upload_icon,
                           .tooltip = QStringLiteral("Upload files to this target"),
                           .handler = [](Exp2Tab& t) { t._on_upload(false); },
                           .location = QStringLiteral("both"),
                           .menu_parent_name = upload_main,
                           .toolbar_parent_name = ACTION_NAME_UPLOAD}
       << Exp2TabActionDef{.name = ACTION_NAME_UPLOAD_DIRECTORY,
                           .text = QStringLiteral("Upload directory"),
                           .icon = &IconManager::upload_icon,
                           .tooltip = QStringLiteral("Upload a directory and its contents to this target"),
                           .handler = [](Exp2Tab& t) { t._on_upload(true); },
                           .location = QStringLiteral("both"),
                           .menu_parent_name = upload_main,
                           .toolbar_parent_name = ACTION_NAME_UPLOAD}
       << explore_cmd(ACTION_NAME_DOWNLOAD, QStringLiteral("Download"), &IconManager::download_icon,
                      QStringLiteral("Download this item(s)"), &Exp2Tab::_on_download)
       << explore_cmd(ACTION_NAME_NEW_FOLDER, QStringLiteral("New Folder"), &IconManager::new_folder_icon,
                      QStringLiteral("Add new folder"), &Exp2Tab::_on_new_folder)
       << explore_cmd(ACTION_NAME_DELETE, QStringLiteral("Delete"), &IconManager::delete_icon,
                      QStringLiteral("Delete selected files and folders"), &Exp2Tab::_on_nav_tree_item_delete_request)
       << explore_cmd(ACTION_NAME_RUN_SCRIPT, QStringLiteral("Run Script"), &IconManager::run_script_icon,
                      QStringLiteral("Run selected script (.sh .py ..) on Cloud Worker"), &Exp2Tab::_on_run_script)
       << explore_cmd(ACTION_NAME_INSTALL_DRIVER, QStringLiteral("Install Driver"), &IconManager::install_driver_icon,
                      QStringLiteral("Install Database Driver on Cloud Worker"), &Exp2Tab::_on_install_driver);
  return rows;
}

// Built like the upload group, with one difference: the plain deploy row is for the toolbar only,
// and its handler merely opens the drop-down menu. The choice between model and workflow is made
// by the two rows under it.
QList<Exp2TabActionDef> Exp2Tab::_deploy_action_rows() {
  const QString deploy_main = ACTION_NAME_DEPLOY + QStringLiteral("_main");
  QList<Exp2TabActionDef> rows;
  rows << menu(deploy_main, QStringLiteral("Deploy"))
       << Exp2TabActionDef{.name = ACTION_NAME_DEPLOY,
                           .text = QStringLiteral("Deploy"),
                           .icon = &IconManager::deploy_icon,
                           .tooltip = QStringLiteral("Deploy Model or Workflow"),
                           .handler = &Exp2Tab::_on_deploy_toolbar_click,
                           .location = QStringLiteral("toolbar"),
                           .add_drop_down_menu_to_toolbar = true}
       << Exp2TabActionDef{.name = ACTION_NAME_DEPLOY + QStringLiteral("_model"),
                           .text = QStringLiteral("Deploy Model"),
                           .icon = &IconManager::model_api_icon,
                           .tooltip = QStringLiteral("Deploy Model"),
                           .handler = &Exp2Tab::_on_deploy_model,
                           .location = QStringLiteral("both"),
                           .menu_parent_name = deploy_main,
                           .toolbar_parent_name = ACTION_NAME_DEPLOY}
       << Exp2TabActionDef{.name = ACTION_NAME_DEPLOY + QStringLiteral("_workflow"),
                           .text = QStringLiteral("Deploy Workflow"),
                           .icon = &IconManager::airflow_icon,
                           .tooltip = QStringLiteral("Deploy Workflow"),
                           .handler = &Exp2Tab::_on_deploy_flow,
                           .location = QStringLiteral("both"),
                           .menu_parent_name = deploy_main,
                           .toolbar_parent_name = ACTION_NAME_DEPLOY};
  return rows;
}

QList<Exp2TabActionDef> Exp2Tab::_connection_action_rows() {
  const QString new_conn_main = ACTION_NAME_NEW_CONNECTION + QStringLiteral("_main");
  QList<Exp2TabActionDef> rows;
  // The New Conn button creates nothing itself; its handler opens the menu that holds the kinds
  // added by the loop below.
  rows << menu(new_conn_main, QStringLiteral("New Connection"))
       << Exp2TabActionDef{.name = ACTION_NAME_NEW_CONNECTION,
                           .text = QStringLiteral("New Conn"),
                           .icon = &IconManager::new_connection_icon,
                           .tooltip = QStringLiteral("New Connection"),
                           .handler = &Exp2Tab::_on_new_connection_toolbar_click,
                           .location = QStringLiteral("toolbar"),
                           .add_drop_down_menu_to_toolbar = true};
  // One row for each of the 21 kinds. Each names three parents, so a single action serves the New
  // Connection menu, the toolbar drop-down and the context menu of a region.
  for (const auto& [kind, suffix] : new_connection_kinds()) {
    const QString display_name = tavrixcore::TVXConnNames::get_name(kind);
    // The icon stays null because conn_type is set, and _create_actions then asks for the kind's
    // picture. The handler copies kind, since the loop's binding is long gone when the user
    // clicks.
    rows << Exp2TabActionDef{.name = ACTION_NAME_NEW_CONNECTION + suffix,
                             .text = display_name,
                             .conn_type = kind,
                             .tooltip = QStringLiteral("New ") + display_name + QStringLiteral(" Connection"),
                             .handler = [kind](Exp2Tab& t) { t._on_new_connection(kind); },
                             .location = QStringLiteral("both"),
                             .menu_parent_name = new_conn_main,
                             .toolbar_parent_name = ACTION_NAME_NEW_CONNECTION,
                             .popup_parent_name = REGION_POPUP};
  }
  // Edit and Delete exist twice: these rows act on the current page, the two rows with the
  // _conn_popup suffix on the right-clicked element, which may be another connection. The suffix
  // keeps the names distinct, and since _change_actions_visibility compares whole names, it
  // governs the plain rows and leaves the context-menu ones alone.
  rows << explore_cmd(ACTION_NAME_EDIT_CONNECTION, QStringLiteral("Edit Conn"), &IconManager::edit_connection_icon,
                      QStringLiteral("Edit Current Connection"), &Exp2Tab::_on_edit_current_connection)
       << explore_cmd(ACTION_NAME_DELETE_CONNECTION, QStringLiteral("Delete Conn"),
                      &IconManager::delete_connection_icon, QStringLiteral("Delete Current Connection"),
                      &Exp2Tab::_on_delete_current_connection)
       << explore_cmd(ACTION_NAME_OPEN_IN_NEW_TAB, QStringLiteral("New Tab"), &IconManager::new_tab_icon,
                      QStringLiteral("Open service in a new tab"), &Exp2Tab::_on_open_current_connection_in_new_tab)
       << explore_cmd(ACTION_NAME_OPEN_IN_BROWSER, QStringLiteral("Browser"), &IconManager::browser_icon,
                      QStringLiteral("Open service in your default internet browser"),
                      &Exp2Tab::_on_open_current_connection_in_browser)
       << popup(CONN_POPUP)
       << popup_cmd(ACTION_NAME_EDIT_CONNECTION + QStringLiteral("_conn_popup"), QStringLiteral("Edit Conn"),
                    &IconManager::edit_connection_icon, QStringLiteral("Edit Connection"),
                    &Exp2Tab::_on_edit_connection, CONN_POPUP)
       << popup_cmd(ACTION_NAME_DELETE_CONNECTION + QStringLiteral("_conn_popup"), QStringLiteral("Delete Conn"),
                    &IconManager::delete_connection_icon, QStringLiteral("Delete Connection"),
                    &Exp2Tab::_on_delete_connection, CONN_POPUP);
  return rows;
}

QList<Exp2TabActionDef> Exp2Tab::_worker_action_rows() {
  QList<Exp2TabActionDef> rows;
  Exp2TabActionDef launch = popup_cmd(ACTION_NAME_LAUNCH, QStringLiteral("New Worker"), &IconManager::launch_icon,
                                      QStringLiteral("New Worker"), &Exp2Tab::_on_launch_new_from_popup, REGION_POPUP);
  // popup_cmd has no parameter for separators, so the flag is set on the finished row. New Worker
  // follows the connection kinds in the region popup, and the separator sets it apart from them.
  launch.add_seperator_before = true;
  Exp2TabActionDef worker_log =
      popup_cmd(ACTION_NAME_WORKER_LOG, QStringLiteral("Worker Log"), &IconManager::node_log_icon,
                QStringLiteral("Display Cloud Worker logs"), &Exp2Tab::_on_node_log, WORKER_POPUP);
  // Divides the entries that open something on the worker (terminal, notebook, MLflow, log) from
  // those that change its state, from Stop to Terminate.
  worker_log.add_seperator_after = true;
  // _popup_menu_with_node recognises the worker entries by these same name constants, so a new
  // entry that depends on the worker's state needs a branch there as well. The two service rows
  // carry a suffix because open_in_new_tab and open_in_browser already name toolbar commands;
  // _popup_menu still finds them, as it tests with contains().
  rows << launch << popup(WORKER_POPUP)
       << popup_cmd(ACTION_NAME_SSH, QStringLiteral("Terminal"), &IconManager::ssh_icon,
                    QStringLiteral("Open SSH terminal"), &Exp2Tab::_on_ssh, WORKER_POPUP)
       << popup_cmd(
              ACTION_NAME_NOTEBOOK, QStringLiteral("Notebook"), &IconManager::jupyter_icon,
              QStringLiteral("Start and connect Jupyter Lab Server and connect on Cloud Worker\nConsumes ~100MB RAM"),
              &Exp2Tab::_on_notebook, WORKER_POPUP)
       << popup_cmd(ACTION_NAME_MLFLOW, QStringLiteral("MLflow"), &IconManager::mlflow_icon,
                    QStringLiteral("Start and connect MLflow Web Server on Cloud Worker\nConsumes ~200MB RAM"),
                    &Exp2Tab::_on_mlflow, WORKER_POPUP)
       << worker_log
       << popup_cmd(ACTION_NAME_STOP, QStringLiteral("Stop"), &IconManager::stop_icon,
                    QStringLiteral("Stop the selected Cloud Worker"), &Exp2Tab::_on_stop, WORKER_POPUP)
       << popup_cmd(ACTION_NAME_START, QStringLiteral("Resume"), &IconManager::start_icon,
                    QStringLiteral("Resume selected (stopped) Cloud Worker"), &Exp2Tab::_on_start, WORKER_POPUP)
       << popup_cmd(ACTION_NAME_REBOOT, QStringLiteral("Reboot"), &IconManager::restart_icon,
                    QStringLiteral("Reboot the selected Cloud Worker OS"), &Exp2Tab::_on_reboot, WORKER_POPUP)
       << popup_cmd(ACTION_NAME_RESET, QStringLiteral("Reset"), &IconManager::reset_icon,
                    QStringLiteral("Reset the Tavrix AI Service on selected Cloud Worker (faster than reboot)"),
                    &Exp2Tab::_on_reset, WORKER_POPUP)
       << popup_cmd(ACTION_NAME_TERMINATE, QStringLiteral("Terminate"), &IconManager::terminate_icon,
                    QStringLiteral("Terminate Cloud Worker"), &Exp2Tab::_on_terminate, WORKER_POPUP)
       << popup(SERVICE_POPUP)
       << popup_cmd(ACTION_NAME_OPEN_IN_NEW_TAB + QStringLiteral("_external_service_popup"),
                    QStringLiteral("Open in new tab"), &IconManager::new_tab_icon,
                    QStringLiteral("Open service in new tab"), &Exp2Tab::_on_open_right_clicked_conn_mgr_in_new_tab,
                    SERVICE_POPUP)
       << popup_cmd(ACTION_NAME_OPEN_IN_BROWSER + QStringLiteral("_external_service_popup"),
                    QStringLiteral("Open in browser"), &IconManager::browser_icon,
                    QStringLiteral("Open service in your default internet browser"),
                    &Exp2Tab::_on_open_right_clicked_conn_mgr_in_browser, SERVICE_POPUP);
  return rows;
}

// Turns the table into live actions, one create_action call per row and in table order.
// _register_events walks tab_action_list once, so popups created after it would not get its hide
// handler.
void Exp2Tab::_create_actions() {
  for (const Exp2TabActionDef& row : action_table()) {
    TabActionOptions options;
    options.text = row.text;
    // The connection kind takes precedence over a row's own icon, and a row with neither, such as
    // a menu or popup, gets none. The parentheses around the member-pointer access are required,
    // because a call binds more tightly than the .* operator.
    if (row.conn_type)
      options.icon = icons().get_icon_by_conn_type(*row.conn_type);
    else if (row.icon)
      options.icon = (icons().*row.icon)();
    // The handler is copied into the closure because the row belongs to a temporary table that is
    // gone after this loop. The tab is captured as a bare pointer, so the action must not fire
    // once the tab is destroyed. Rows without a handler leave on_action unset instead of wrapping
    // an empty function, which would throw when called.
    if (row.handler) options.on_action = [this, handler = row.handler] { handler(*this); };
    options.location = row.location;
    options.tooltip = row.tooltip;
    options.menu_parent_name = row.menu_parent_name;
    options.toolbar_parent_name = row.toolbar_parent_name;
    options.popup_parent_name = row.popup_parent_name;
    options.add_drop_down_menu_to_toolbar = row.add_drop_down_menu_to_toolbar;
    options.add_seperator_after = row.add_seperator_after;
    options.add_seperator_before = row.add_seperator_before;
    std::shared_ptr<TabAction> action = create_action(row.name, options);
    // These two actions are kept because their click handlers need the popup_menu to open. The
    // names are compared whole, so new_connection_main and new_connection_s3 do not replace the
    // stored button.
    if (row.name == ACTION_NAME_NEW_CONNECTION) new_conn_toolbar_tab_action = action;
    if (row.name == ACTION_NAME_DEPLOY) deploy_toolbar_tab_action = action;
  }
}

QMap<QString, QList<TVXConn>> Exp2Tab::file_command_kinds() {
  // The second list leaves out LOCAL_FILE: on a local files page copy and paste are shown, while
  // upload and download are hidden.
  const QList<TVXConn> files = {TVXConn::LOCAL_FILE, TVXConn::NODE_FILE, TVXConn::S3};
  const QList<TVXConn> remote = {TVXConn::NODE_FILE, TVXConn::S3};
  // Keys are whole action names, not prefixes, so upload_files, upload_directory and deploy_model
  // have no entry and are not switched by kind. Run Script is limited to worker files, in line
  // with _on_run_script, which ignores other pages.
  return {{ACTION_NAME_COPY, files},
          {ACTION_NAME_PASTE, files},
          {ACTION_NAME_UPLOAD, remote},
          {ACTION_NAME_DOWNLOAD, remote},
          {ACTION_NAME_NEW_FOLDER, files},
          {ACTION_NAME_DELETE, {TVXConn::LOCAL_FILE, TVXConn::NODE_FILE}},
          {ACTION_NAME_RUN_SCRIPT, {TVXConn::NODE_FILE}},
          {ACTION_NAME_DEPLOY, files}};
}

// Called when the tab gains focus and when the current connection changes. With no current page it
// returns early, and the commands keep the visibility they had.
void Exp2Tab::_change_actions_visibility() {
  if (!current_conn_mgr()) return;
  const QMap<QString, QList<TVXConn>> kinds = file_command_kinds();
  for (const auto& action : tab_action_list) {
    // Only actions with a toolbar action take part; the others are passed over, whatever their
    // name.
    if (!action->toolbar_action) continue;
    if (kinds.contains(action->name)) {
      // A page without a configuration hides all the file commands. On an S3 page copy, paste,
      // upload, download, new folder and deploy are shown, while delete and run script are hidden;
      // on a PostgreSQL page all eight are hidden.
      const auto& conf = current_conn_mgr()->conn_conf;
      _change_action_visibility(action.get(), conf && kinds.value(action->name).contains(conf->conn_type));
    } else if (action->name == ACTION_NAME_EDIT_CONNECTION || action->name == ACTION_NAME_DELETE_CONNECTION) {
      // From here on the page itself decides, not its connection kind. An action that matches no
      // branch, such as reload, is left as it is.
      _change_action_visibility(action.get(), current_conn_mgr()->is_editable());
    } else if (action->name == ACTION_NAME_INSTALL_DRIVER) {
      _change_action_visibility(action.get(), current_conn_mgr()->can_install_driver());
    } else if (action->name == ACTION_NAME_OPEN_IN_NEW_TAB || action->name == ACTION_NAME_OPEN_IN_BROWSER) {
      // One answer serves both commands, so the new-tab and browser buttons appear and vanish
      // together.
      _change_action_visibility(action.get(), current_conn_mgr()->can_open_in_browser());
    }
  }
}
