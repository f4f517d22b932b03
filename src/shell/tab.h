#pragma once

#include <QAction>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "shell/tab_action.h"
#include "shell/tab_state.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "widgets/font_helper.h"
#include "widgets/save_mode.h"

class AppConf;
class AppState;
class IconManager;
class MsgBox;
class Notifier;
class SignalRegistry;
class ThreadManager;
class WidgetAnimator;

namespace tavrixcore {
class CoreConf;
class Logger;
}  // namespace tavrixcore

// Base of every main-window tab: identity, life state, page widget, Back action, commands and their
// merging into the shared toolbar and menu bar. Build concrete tabs with Tab::create<T>(...), which runs the
// set-up steps that call into the concrete tab once it exists. User-interface thread, except the state
// setter, which any thread may call.
class Tab : public QObject {
  Q_OBJECT

 public:
  // Constructs the tab and runs its set-up: widgets, actions, wiring and the first merge into the bars.
  // T's constructor must be public, or Tab a friend of T.
  template <class T, class... Args>
  static std::unique_ptr<T> create(Args&&... args) {
    static_assert(std::is_base_of_v<Tab, T>);
    std::unique_ptr<T> tab(new T(std::forward<Args>(args)...));
    tab->_set_up();
    return tab;
  }

  ~Tab() override;
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  // Shared by every tab.
  static tavrixcore::Logger& logger();
  static Notifier& notifier();
  static IconManager& icons();
  static AppState& session_state();

  // The session's main window and bars, read at each call.
  QMainWindow* mainwnd() const;
  QToolBar* toolbar() const;
  QMenuBar* menubar() const;
  QStatusBar* statusbar() const;
  SignalRegistry* signal_hub() const;

  TabState state() const { return static_cast<TabState>(_state.load()); }
  // Stores the state under the state lock. A lock time-out is logged and the state kept, and false is
  // returned: the setter runs inside job callbacks on the user-interface thread, where an escaping error
  // would end the program.
  bool set_state(TabState value);
  bool ready() const { return state() == TabState::READY; }
  bool set_ready(bool value) { return set_state(value ? TabState::READY : TabState::PROCESSING); }
  std::optional<bool> has_focus() const { return _has_focus; }
  void set_has_focus(bool value) { _has_focus = value; }
  QString tab_name() const { return _tab_name; }
  // The name in full where the tab's label shortens a long one; else the label's name.
  QString full_name() const;
  // Records the full form of the name the label shows; a later name of another label drops it.
  void set_full_name(const QString& name);
  // Kinds of tab that keep the name elsewhere too (a worksheet records it in its file) extend this.
  virtual void set_tab_name(const QString& value);

  // Overridable operations.
  virtual bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) = 0;
  virtual void save(SaveMode save_mode);
  virtual void copy();
  virtual void paste();
  virtual std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions();
  // Detaches the tab's jobs, takes its entries out of the bars and frees its page, Back action and
  // commands' Qt objects. Safe to call more than once.
  virtual void delete_();
  virtual void lost_focus();
  virtual void gained_focus();
  virtual std::optional<QIcon> icon() const;
  virtual bool has_changes();
  // A question closing the tab asks first because work of it is running (empty: none), and what closing it
  // after a Yes ends of that work.
  virtual QString running_work_question() const { return {}; }
  virtual void end_running_work_for_close() {}
  // Whether the object of a closed tab may be destroyed now: no job of it is left to call it back. A tab
  // that cannot tell stays until the window closes.
  virtual bool releasable() const { return false; }
  virtual QStringList get_mainwnd_actions_to_hide();

  void update_tab_name(const QString& tab_name);

  // Toolbar levels and merging.
  virtual void on_reset_toolbar_actions();
  void change_actions_visibility(bool is_visible);
  virtual void remove_actions();
  virtual void insert_actions();
  void show_toolbar_sub_menu(const QString& parent_name);
  void set_mainwnd_toolbar_action_visibility(bool is_visible);

  // Commands.
  std::shared_ptr<TabAction> create_action(const QString& name, const TabActionOptions& options = {});
  void change_action_icon(const QString& name, const QIcon& icon);
  void set_actions_enabled(bool is_enabled, const QStringList& ignore_action_names = {});
  void set_action_enabled(const QString& action_name, bool is_enabled = true);

  // Helpers.
  void open_local_file(const QString& file_path, bool ask_to_open = true);
  void highlight_widget(QWidget* widget, int highlight_for_msec = 3000);
  static void change_font_size(QWidget* widget, const FontHelper::FontChange& change = {});
  // File kinds handed to the operating system's default application when the application cannot read
  // them as data (lower-case suffixes). Anything else is only shown in its folder.
  static bool is_safe_to_open_with_os(const QString& file_path);

  const int tab_id;
  QList<std::shared_ptr<TabAction>> tab_action_list;
  QString tool_tip;
  bool is_hidden_tab = true;
  std::unique_ptr<WidgetAnimator> widget_animator;
  tavrixcore::CoreConf& core_conf;
  AppConf& app_prefs;
  std::unique_ptr<ThreadManager> thread_manager;
  QPointer<QWidget> tab_widget;
  QPointer<QAction> back_toolbar_action;
  std::unique_ptr<MsgBox> alert_box;

 protected:
  Tab(int tab_id, const QString& tab_name, const QString& tool_tip = {}, TabState state = TabState::READY);

  virtual void _create_actions() = 0;
  virtual void _create_widgets() = 0;

  void _update_tab_text(const QString& new_text);
  void _setup_actions();
  std::shared_ptr<TabAction> _find_action(const QString& name) const;
  static void _change_action_visibility(TabAction* tab_action, bool is_visible);

  // The hand-overs to the desktop, separate so that tests can watch them.
  virtual void _open_with_os(const QString& file_path);
  virtual void _show_in_file_manager(const QString& file_path);

  mutable tavrixcore::TimedMutex _state_lock{QStringLiteral("tab state")};

 private:
  void _set_up();
  void _create_base_widgets();
  void _release_qt_objects();
  void _add_action_to_parent_popup(const QString& location, const QString& parent_name, TabAction& tab_action);
  void _add_action_to_parent_main_menu(const QString& parent_name, TabAction& tab_action);
  QAction* _toolbar_placeholder() const;
  QAction* _menu_placeholder() const;

  QString _tab_name;
  QString _full_name;
  std::atomic<int> _state;
  std::optional<bool> _has_focus;
};
