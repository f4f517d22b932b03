#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "foundation/signal_registry.h"
#include "foundation/wsm_list_provider.h"
#include "shell/tab_kind_registry.h"
#include "shell/web_page_tab_request.h"
#include "widgets/save_mode.h"

class AppConf;
class AppState;
class IconManager;
class MsgBox;
class Notifier;
class QMainWindow;
class QTimer;
class Tab;

namespace tavrixcore {
class CloudRegion;
class Logger;
}  // namespace tavrixcore

// Raised when a session-unique tab name cannot be found within the try limit.
class TabNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one owner of the main window's tabs: hands out ids, keeps names session-unique, creates, switches,
// closes and deletes tabs, and routes the main window's file commands to the current tab. Its tab list
// never shrinks: a deleted tab leaves a DeletedTab placeholder in its place. User-interface thread only.
class TabManager : public QObject, public WsmListProvider {
  Q_OBJECT

 public:
  using WsmPtr = std::shared_ptr<tavrixcore::WorksheetManager>;
  using ConnConfPtr = std::shared_ptr<tavrixcore::ConnConf>;

  // Needs the main window and its tab widget in the session state (AppState::set_main_win first). Tabs are
  // built through the kinds registered in tab_kinds, which must outlive the manager.
  explicit TabManager(const TabKindRegistry& tab_kinds = tab_kinds_glbl());
  ~TabManager() override;

  static tavrixcore::Logger& logger();
  static AppState& session_state();
  static AppConf& app_prefs();
  static IconManager& icons();
  static Notifier& notifier();

  // Takes the Cloud Worker manager that the shell's services made; throws before it exists.
  void assign_cloud_node_mgr();

  QMainWindow* mainwnd() const;
  QTabWidget* tab_holder() const;

  // Lookups.
  Tab* get_tab(int tab_id) const;
  int get_tab_id(int tab_holder_index) const;
  int get_current_tab_id() const;
  Tab* get_current_tab() const;
  Tab* get_current_datasheet_tab() const;
  QList<WsmPtr> get_active_wsm_list() const override;
  // Tabs that are not closed: what the tab limit counts.
  int open_tab_count() const;

  // Registration and display. add_tab takes ownership of a new tab; a listed tab is only shown again.
  Tab* add_tab(std::unique_ptr<Tab> tab, std::optional<int> tab_index = std::nullopt, bool display_immediately = true);

  // Names.
  Tab* get_tab_by_name(const QString& tab_name) const;
  QString generate_tab_name_from_file_path(const std::optional<QString>& file_path) const;
  // A file's name without its folder and last extension (Windows rules on every platform).
  static QString _tab_name_base_of_file_path(const QString& file_path);

  // The one way a new tab is made: next id, tab limit, the request's own check, a session-unique name, the
  // kind's factory (an internal error when the kind is not registered), then opened, added and shown. Null when the
  // request was refused, the tab did not open or (with an error context) building it failed.
  Tab* open_tab(const TabOpening& opening);

  // The first steps of open_tab, up to the kind's factory: the new tab, neither opened nor added; null when the
  // request was refused.
  std::unique_ptr<Tab> create_tab(const TabOpening& opening);

  // Closing.
  void close_tab(Tab* tab = nullptr, int tab_id = -1, int tab_holder_index = -1, bool ask_close_confirmation = true);
  void close_current_tab();
  void on_close_tab(Tab* tab);
  void on_close_current_tab();
  void remove_tab(Tab* tab = nullptr);
  void delete_tab(Tab* tab);
  bool can_safely_close_tabs();
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_get_tab_name_right_click_actions(
      int tab_holder_index) const;

  // Singleton tabs and other windows.
  void on_explore2();
  void on_cloud();
  void on_settings(const QString& auto_config = {}, const QString& view_tab_name = {});
  // The tutorial opens when its kind is registered.
  bool tutorial_available() const { return tab_kinds.has_kind(TabKind::TUTORIAL); }

  // File commands.
  void on_save(SaveMode save_mode = SaveMode::SAVE);
  void on_copy();
  void on_paste();

  // Files to remove once their worksheet has finished loading them.
  int pending_file_removal_count() const { return static_cast<int>(_pending_removals.size()); }

  std::unique_ptr<MsgBox> alert_box;
  QList<Tab*> tab_list;
  int last_tab_id = 1;
  int active_tab_id = -1;
  int previous_tab_id = -1;
  Tab* single_explore2_tab = nullptr;
  Tab* single_cloud_nodes_tab = nullptr;
  const TabKindRegistry& tab_kinds;
  // The process's Cloud Worker manager, from assign_cloud_node_mgr on; until then workers are not checked.
  QPointer<QObject> cloud_node_mgr;

  inline static const QString DEFAULT_TAB_NAME = QStringLiteral("Sheet");
  static constexpr int TAB_NAME_TRY_LIMIT = 10000;
  inline static const QString TAB_NAME_LIMIT_MSG =
      QStringLiteral("Worksheet name exist and could not create a new name. Please close other worksheets");

 private:
  // Test access to the name rules and the request handlers.
  friend struct TabManagerTestAccess;

  std::optional<int> _get_tab_index_of(const Tab* tab) const;
  // display and switching
  void _display_singleton_tab(Tab* tab);
  void _display_tab(Tab* tab);
  void _on_display_tab(int tab_id);
  void _on_remove_tab(int tab_id);
  void _on_tab_holder_changed();
  // names
  static QString _increment_tab_name(const QString& tab_name);
  int _tab_name_count(const QString& tab_name) const;
  QString _get_session_unique_tab_name(const std::optional<QString>& tab_name) const;
  void _update_tab_name_to_be_session_unique(Tab* tab);
  void _on_rename_tab(int tab_id, const QString& new_name);
  // worksheets and their companion tabs
  void _warn_user_if_there_is_low_capacity(const SignalRegistry::CloudNodePtr& node);
  void _on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                          bool replicate);
  void _on_delete_tab(int tab_id);
  void _replace_with_deleted_tab(Tab* tab);
  // singleton tabs, paste
  Tab** _singleton_slot_of(const QString& kind);
  // The application registers every kind: one missing is an internal error.
  void _on_kind_not_installed(const QString& what);
  // The clipboard's text read as tab-separated values; null when it gives no record.
  // The clipboard's text as a frame; none when it holds no rows, or could not be read (then `why` says why).
  static SignalRegistry::DataFramePtr _create_df_from_clipboard(QString* why = nullptr);

  struct PendingRemoval {
    QPointer<Tab> tab;
    QString file_path;
  };

  void _connect_actions();
  void _connect_to_events();
  void _guarded(const QString& context, const std::function<void()>& handler);
  bool _is_singleton(const Tab* tab) const;
  bool _is_datasheet(const Tab* tab) const;
  const WorksheetTabFactory* _worksheet_kind() const;
  bool _refuse_at_tab_limit();
  Tab* _open_created_tab(const TabOpening& opening);
  Tab* _open_new_tab(const TabOpening& opening, Tab** singleton_slot);
  // The open tab of the kind, brought forward; null when there is none.
  Tab* _bring_forward_open_of_kind(const QString& kind);
  // False, after saying so, when the worker the worksheet would run on has no process left.
  bool _has_worker_capacity(const SignalRegistry::CloudNodePtr& node);
  void _check_pending_removals();
  Tab* _take_ownership(std::unique_ptr<Tab> tab);

  // Every tab object the registry created, placeholders and closed tabs included; released with the registry
  // so that late job callbacks of a closed tab never meet a destroyed object.
  std::vector<std::unique_ptr<Tab>> _owned_tabs;
  std::vector<PendingRemoval> _pending_removals;
  // Closed tabs whose objects go once they are releasable (their data and charts with them).
  QList<QPointer<Tab>> _closed_tabs;
  QTimer* _release_timer = nullptr;
  void _release_closed_tabs();
  QTimer* _removal_timer = nullptr;
  QList<QMetaObject::Connection> _hub_connections;
};
