#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "explorer/copy_source.h"
#include "explorer/exp2_tab_events.h"
#include "foundation/explore2_task.h"
#include "shell/tab.h"
#include "tavrixcore/core_def/tvx_conn.h"

class CloudAppManager;
class Exp2ConnMgr;
class Exp2Tab;
class Exp2Widget;
class Exp2WidgetMgr;
class ExploreConnTreeElement;
class IconManager;
class QHBoxLayout;
namespace tavrixcore {
class CloudNode;
class CloudRegion;
}  // namespace tavrixcore

// One row of the Explore tab's action table: what create_action is called with. A new-connection entry names
// its connection kind, whose display name gives its text and tooltip and whose picture its icon.
struct Exp2TabActionDef {
  QString name;
  std::optional<QString> text;
  QIcon (IconManager::*icon)() = nullptr;
  std::optional<tavrixcore::TVXConn> conn_type;
  std::optional<QString> tooltip;
  std::function<void(Exp2Tab&)> handler;
  QString location;
  std::optional<QString> menu_parent_name;
  std::optional<QString> toolbar_parent_name;
  std::optional<QString> popup_parent_name;
  bool add_drop_down_menu_to_toolbar = false;
  bool add_seperator_after = false;
  bool add_seperator_before = false;
};

// The main window's permanent Explore tab: the explorer pane in load mode, whose confirmed picks it hands to
// the tab manager, with menus, toolbar and connection-tree context menus that manage connections and Cloud
// Workers and turn copy, paste, upload and download into file-transfer requests. Build it with create_tab.
// User-interface thread only.
class Exp2Tab : public Tab {
  Q_OBJECT

 public:
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using ElementPtr = std::shared_ptr<ExploreConnTreeElement>;

  inline static const QString ACTION_NAME_NEW_CONNECTION = QStringLiteral("new_connection");
  inline static const QString ACTION_NAME_EDIT_CONNECTION = QStringLiteral("edit_connection");
  inline static const QString ACTION_NAME_DELETE_CONNECTION = QStringLiteral("delete_connection");
  inline static const QString ACTION_NAME_COPY = QStringLiteral("copy");
  inline static const QString ACTION_NAME_PASTE = QStringLiteral("paste");
  inline static const QString ACTION_NAME_DELETE = QStringLiteral("delete");
  inline static const QString ACTION_NAME_UPLOAD = QStringLiteral("upload");
  inline static const QString ACTION_NAME_UPLOAD_FILES = QStringLiteral("upload_files");
  inline static const QString ACTION_NAME_UPLOAD_DIRECTORY = QStringLiteral("upload_directory");
  inline static const QString ACTION_NAME_DOWNLOAD = QStringLiteral("download");
  inline static const QString ACTION_NAME_NEW_FOLDER = QStringLiteral("new_folder");
  inline static const QString ACTION_NAME_RUN_SCRIPT = QStringLiteral("run_script");
  inline static const QString ACTION_NAME_INSTALL_DRIVER = QStringLiteral("install_driver");
  inline static const QString ACTION_NAME_DEPLOY = QStringLiteral("deploy");
  inline static const QString ACTION_NAME_SSH = QStringLiteral("ssh");
  inline static const QString ACTION_NAME_NOTEBOOK = QStringLiteral("notebook");
  inline static const QString ACTION_NAME_MLFLOW = QStringLiteral("mlflow");
  inline static const QString ACTION_NAME_WORKER_LOG = QStringLiteral("worker_log");
  inline static const QString ACTION_NAME_STOP = QStringLiteral("stop");
  inline static const QString ACTION_NAME_START = QStringLiteral("start");
  inline static const QString ACTION_NAME_REBOOT = QStringLiteral("reboot");
  inline static const QString ACTION_NAME_RESET = QStringLiteral("reset");
  inline static const QString ACTION_NAME_TERMINATE = QStringLiteral("terminate");
  inline static const QString ACTION_NAME_LAUNCH = QStringLiteral("launch");
  inline static const QString ACTION_NAME_OPEN_IN_NEW_TAB = QStringLiteral("open_in_new_tab");
  inline static const QString ACTION_NAME_OPEN_IN_BROWSER = QStringLiteral("open_in_browser");

  inline static const QString WORKER_NOT_FOUND =
      QStringLiteral("Could not locate cloud worker. Please view app logs for more details");

  // The connection kinds of the New Connection group, in menu order, with their fixed name suffixes.
  static const QList<std::pair<tavrixcore::TVXConn, QString>>& new_connection_kinds();
  // The 62 actions in creation order.
  static QList<Exp2TabActionDef> action_table();
  // Action name to the connection kinds on whose pages the file command is shown.
  static QMap<QString, QList<tavrixcore::TVXConn>> file_command_kinds();

  // Builds the tab and finishes its construction. T is Exp2Tab or a class derived from it.
  template <class T = Exp2Tab>
  static std::unique_ptr<T> create_tab(int tab_id, const QString& tab_name) {
    std::unique_ptr<T> tab = Tab::create<T>(tab_id, tab_name);
    static_cast<Exp2Tab*>(tab.get())->_finish_construction();
    return tab;
  }

  Exp2Tab(int tab_id, const QString& tab_name);
  ~Exp2Tab() override;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void gained_focus() override;
  QStringList get_mainwnd_actions_to_hide() override { return mainwnd_actions_to_hide(); }
  static QStringList mainwnd_actions_to_hide();
  void delete_() override;
  std::optional<QIcon> icon() const override;
  void copy() override;
  void paste() override;

  // The connection page the explorer made current last, or null; read anew at each call.
  virtual Exp2ConnMgr* current_conn_mgr() const;

  Explore2Task explore2_task;
  QHBoxLayout* primary_h_layout = nullptr;
  QPointer<Exp2Widget> explorer_widget;
  std::unique_ptr<Exp2WidgetMgr> explorer_widget_mgr;
  CloudAppManager* cloud_node_mgr = nullptr;
  std::optional<CopySource> copy_source;
  ElementPtr _right_clicked_element;
  std::unique_ptr<Exp2TabEvents> events;
  std::shared_ptr<TabAction> new_conn_toolbar_tab_action;
  std::shared_ptr<TabAction> deploy_toolbar_tab_action;

 protected:
  // The action table by family, in creation order: file commands, deploying, connections, worker and service
  // context menus.
  static QList<Exp2TabActionDef> _file_action_rows();
  static QList<Exp2TabActionDef> _deploy_action_rows();
  static QList<Exp2TabActionDef> _connection_action_rows();
  static QList<Exp2TabActionDef> _worker_action_rows();

  void _create_widgets() override;
  void _create_actions() override;
  void _register_events();
  void _on_ok(const Exp2TabEvents::ResultPtr& explore2_result);
  void _on_current_connection_changed();
  void _change_actions_visibility();

  // Connections.
  void _on_new_connection_toolbar_click();
  void _on_deploy_toolbar_click();
  void _on_new_connection_request();
  void _on_new_connection(tavrixcore::TVXConn conn_type = tavrixcore::TVXConn::S3);
  void _on_edit_current_connection();
  void _on_delete_current_connection();
  void _on_edit_connection();
  void _on_delete_connection();

  // Context menus.
  void _on_conn_tree_item_right_clicked(const ElementPtr& tree_element);
  void _popup_menu(const QString& action_name);
  void _popup_menu_with_node(const QString& action_name, const NodePtr& node);
  NodePtr _get_right_clicked_node();
  // Runs act on the right-clicked worker; without one (with ready_only, without a ready one) tells `missing`.
  void _on_right_clicked_node(const QString& missing, const std::function<void(const NodePtr&)>& act,
                              bool ready_only = false);
  void _on_connection_popup_menu_hide();
  // Where a menu opens: the mouse position moved by offset.
  virtual QPoint _menu_position(const QPoint& offset) const;
  // The Cloud Worker manager's current record of a worker; null when it has none.
  virtual NodePtr _find_node_by_instance_id(const QString& instance_id, const RegionPtr& region) const;

  // Workers and service pages.
  void _on_stop();
  void _on_start();
  void _on_reboot();
  void _on_reset();
  void _on_terminate();
  void _on_ssh();
  void _on_notebook();
  void _on_mlflow();
  void _on_node_log();
  void _on_launch_new_from_popup();
  void _launch_new(const RegionPtr& region);
  void _on_reload();
  void _on_open_current_connection_in_new_tab();
  void _on_open_current_connection_in_browser();
  void _on_open_right_clicked_conn_mgr_in_new_tab();
  void _on_open_right_clicked_conn_mgr_in_browser();

  // Copy, paste, upload and download.
  void _on_copy();
  bool _set_copy_source_with_selection();
  void _on_paste();
  void _on_upload(bool upload_directory = false);
  void _on_download();
  // The choosers, separate so that tests can answer them.
  virtual QString _choose_directory(const QString& caption);
  virtual QStringList _choose_files(const QString& caption);

  // Folders, deletion, scripts, drivers and deploying.
  void _on_new_folder();
  void _on_nav_tree_item_delete_request();
  void _on_run_script();
  void _on_install_driver();
  void _on_deploy_model();
  void _on_deploy_flow();

 private:
  void _finish_construction();
  std::shared_ptr<TabAction> _find_popup(const QString& action_name) const;
  void _show_popup(QMenu* menu, const QPoint& offset);
};
