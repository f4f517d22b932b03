#pragma once

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "shell/tab_manager.h"
#include "shell/welcome_holder_widget.h"

class AppStarter;
class GetAvailableContainerImageVersionsThread;
class ThreadManager;
class TVXStatusBar;
class TVXThread;

// The one top-level window: menu bar, main toolbar, status bar and the tab widget every tab shares. Shows
// the welcome page until the user presses its start button, then the tab area.
class MainWin : public QMainWindow {
  Q_OBJECT

 public:
  MainWin(AppStarter* app_launcher, bool is_dark_mode, std::shared_ptr<QStringList> qt_open_file_requests);
  ~MainWin() override;

  void show();
  Q_INVOKABLE void turn_welcome_screen_off();
  void start_up_tasks();
  void create_cloud_node_mgr();
  // Runs on the user-interface thread once the version-check job has finished; reads its results only.
  void check_tvx_available_container_image_thread_finished(TVXThread* check_tvx_available_container_image_thread);
  // Runs once, when the application is about to quit (or after the event loop): each step runs even when an
  // earlier one failed.
  void run_shutdown_cleanup_tasks();
  static void print_top_memory_trace();

  AppStarter* app_launcher;
  std::shared_ptr<QStringList> qt_open_file_requests;
  bool is_dark_mode;
  std::unique_ptr<ThreadManager> thread_manager;
  // The Cloud Worker manager, made at start-up through the shell's services; a child of this window.
  QObject* cloud_node_mgr = nullptr;
  std::unique_ptr<TabManager> tab_registry;

  QSizePolicy main_size_policy;
  TVXStatusBar* statusbar = nullptr;
  QFont statusbar_font;
  QToolBar* toolbar = nullptr;
  QMenuBar* menubar = nullptr;
  QStackedWidget* central_stacked_widget = nullptr;
  QWidget* central_widget = nullptr;
  QHBoxLayout* central_widget_h_layout = nullptr;
  QTabWidget* tab_holder = nullptr;
  WelcomeHolderWidget* welcome_holder_widget = nullptr;

  QMenu* menu_file = nullptr;
  QMenu* menu_placeholder_for_tabs = nullptr;
  QMenu* menu_help = nullptr;
  QMenu* popup_menu_save = nullptr;
  QMenu* popup_menu_tab_widget = nullptr;
  QAction* action_open_menu = nullptr;
  QAction* action_open = nullptr;
  QAction* action_copy_menu = nullptr;
  QAction* action_paste_menu = nullptr;
  QAction* action_save_menu = nullptr;
  QAction* action_save = nullptr;
  QAction* action_save_as_menu = nullptr;
  QAction* action_save_as = nullptr;
  QAction* action_export_data_menu = nullptr;
  QAction* action_export_data = nullptr;
  QAction* action_apply_steps_menu = nullptr;
  QAction* action_apply_steps = nullptr;
  QAction* action_save_toolbar_popup = nullptr;
  QAction* action_rename_menu = nullptr;
  QAction* action_close_menu = nullptr;
  QAction* action_close = nullptr;
  QAction* action_explore2_menu = nullptr;
  QAction* action_explore2 = nullptr;
  QAction* action_app_log_menu = nullptr;
  QAction* action_placeholder_for_tabs = nullptr;
  QAction* action_settings_menu = nullptr;
  QAction* action_settings = nullptr;
  QAction* action_cloud_menu = nullptr;
  QAction* action_cloud = nullptr;
  QAction* action_help_menu = nullptr;
  QAction* action_tutorial_menu = nullptr;
  QAction* action_about_menu = nullptr;
  QAction* action_quit = nullptr;  // Ctrl+Q: in no menu, the window's own
  QAction* toolbar_separator_file = nullptr;
  QAction* toolbar_separator_cloud = nullptr;
  QAction* toolbar_separator_tabs = nullptr;

  // The steps of the shut-down clean-up, in order; replaced by tests.
  std::function<void()> _shutdown_pause;
  bool _shutdown_done = false;

  // Where the new-version prompt sends the user to update the application.
  inline static const QUrl DOWNLOAD_PAGE_URL = QUrl(QStringLiteral("https://tavrix.ai/download"));
  // Builds the version-check job with the given parent; tests replace it to avoid a container engine.
  std::function<GetAvailableContainerImageVersionsThread*(QObject* parent)> _make_version_check_job;
  // Opens a page in the system web browser; tests replace it.
  std::function<void(const QUrl& url)> _open_in_browser;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* event_object, QEvent* event) override;

 private:
  friend class TestMainWin;

  QList<QAction*> _toolbar_action_list;
  int _enable_entry_count = 0;

  void _create_widgets();
  void _register_signals_shortcuts();
  void _connect_events();
  void _cosmetics();
  void _main_win_default_size();
  void _create_actions_menus();
  void _create_file_actions();
  void _create_window_actions();
  std::pair<QAction*, QAction*> _create_action_duo(const QString& name, const QString& title, const QIcon& icon,
                                                   void (MainWin::*on_action)(), const QString& tooltip = {},
                                                   const QString& shortcut = {});
  void _add_toolbar_action(QAction* action);
  void _on_mainwnd_toggle_actions(const QStringList& actions_to_hide);
  void _on_mainwnd_toggle_toolbar_action_visibility(bool is_visible = true);

  void _on_copy();
  void _on_paste();
  void _on_save();
  void _on_save_as();
  void _on_export_data();
  void _on_apply_steps();
  void _on_rename();
  void _on_close();
  void _on_explore2();
  void _on_cloud();
  void _on_settings();
  void _on_help();
  void _on_tutorial();
  void _on_about();
  void _on_open();
  bool _handle_auto_config(const QString& file_path);
  // Developer aid, called by nothing: opens ~/tavrix/samples/boston.csv as the worksheet "boston" when it exists.
  void _dev_open();
  // Short UTF-8 INI text with at least one section: what a configuration file carries.
  static bool _is_configuration_text(const QByteArray& bytes);
  static constexpr qint64 MAX_CONFIGURATION_BYTES = 64 * 1024;
  // How long quitting waits for the running jobs together.
  static constexpr qint64 QUIT_WAIT_MS = 3000;
  void _on_app_log();

  void _start_ready_checker();
  void _enable_entry();
  // Says once, when stored secrets cannot be read (the secret key was lost), which must be entered again.
  void _report_unreadable_secrets();
  void _on_welcome_explore();

  void _delayed_start_tasks_async_non_blocking();
  void _check_for_newer_node_versions_async();
  // Whether the version check's finding is worth a prompt: a real newer version than this application's, and
  // something to update (installed worker images or known workers).
  static bool _offer_newer_node_version(const std::optional<QString>& newer_version,
                                        const QStringList& installed_versions, int known_workers);
  void _delayed_start_tasks_sync_blocking();
  void _open_initial_files_startup_blocking();
  // A path that does not exist is added to missing (once) for one report after all files were handled.
  void _open_initial_file(const QString& file_path, QStringList& missing);
  void _ask_to_show_tutorial_startup_blocking();

  void _dark_light_theme_changed();
  void _on_tab_middle_click(int tab_holder_index);
  void _on_tab_right_click(int tab_holder_index);

  // The application log as the viewer shows it: whole, or a header and its last part.
  static QString _log_text_to_view(const QString& log, const QString& log_path);
  // Initial size and position on a screen of the given size.
  static QRect _default_geometry(int screen_width, int screen_height);

  QList<QMetaObject::Connection> _hub_connections;
};
