#pragma once

#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTabWidget>
#include <QToolBar>
#include <functional>
#include <memory>

#include "foundation/signal_registry.h"
#include "foundation/wsm_list_provider.h"

namespace tavrixcore {
class CoreConf;
class TCPTunnelManager;
class WorksheetManager;
}  // namespace tavrixcore

// The state of the running session: the main window and its bars, the theme, the modifier keys, the last
// folder of a file dialog, the core configuration, the tunnel manager and the application-wide signal hub.
// Filled by the main window on the user-interface thread.
class AppState {
 public:
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Takes the main window's bars, theme and tab registry. MainWin needs the members toolbar, menubar,
  // statusbar (with a session_state field), tab_holder, is_dark_mode and tab_registry.
  template <class MainWin>
  void set_main_win(MainWin* main_win);

  // The worksheet managers of the open worksheet tabs; throws when there is no main window.
  QList<std::shared_ptr<tavrixcore::WorksheetManager>> get_active_wsm_list() const;

  tavrixcore::CoreConf* core_conf = nullptr;
  QPointer<QMainWindow> mainwnd;
  QPointer<QToolBar> toolbar;
  QPointer<QMenuBar> menubar;
  QPointer<QStatusBar> statusbar;
  QPointer<QTabWidget> tab_holder;
  bool is_dark_mode = false;
  std::shared_ptr<tavrixcore::TCPTunnelManager> tcp_tunnel_manager;
  bool shift_pressed = false;
  bool ctl_pressed = false;
  QString last_used_folder;
  // The signal hub. (Qt reserves the word "signals".)
  std::unique_ptr<SignalRegistry> signal_hub;

 private:
  static std::shared_ptr<tavrixcore::TCPTunnelManager> _create_tcp_tunnel_manager(bool is_dark_mode);

  std::function<WsmListProvider*()> _wsm_list_provider;
};

// The one AppState of the process.
AppState& session_state_glbl();

template <class MainWin>
void AppState::set_main_win(MainWin* main_win) {
  mainwnd = main_win;
  toolbar = main_win->toolbar;
  menubar = main_win->menubar;
  statusbar = main_win->statusbar;
  main_win->statusbar->session_state = this;
  tab_holder = main_win->tab_holder;
  is_dark_mode = main_win->is_dark_mode;
  // The tab registry is looked up at each call: the main window may create it after this call.
  QPointer<QMainWindow> guard(main_win);
  _wsm_list_provider = [guard, main_win]() -> WsmListProvider* {
    if (!guard) return nullptr;
    return std::to_address(main_win->tab_registry);
  };
  tcp_tunnel_manager.reset();
  tcp_tunnel_manager = _create_tcp_tunnel_manager(is_dark_mode);
}
