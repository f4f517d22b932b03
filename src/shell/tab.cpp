/*
 * Carries a main-window tab through set-up, use and tear-down, merging its commands into bars that
 * belong to the session and not to the tab. Set-up runs after construction because it calls the
 * concrete tab's own steps, and its order counts: commands are created, then wired to their
 * parents, then inserted. create_action fills tab_action_list, and the visibility, enabling and
 * icon methods walk that list. Tear-down takes the entries out of the bars before it releases the
 * Qt objects behind them. The records stay in the list with null pointers, so the loops test each
 * pointer before use.
 */
#include "shell/tab.h"
#include "shell/tab_payloads.h"

#include <QFileInfo>
#include <QTabWidget>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "foundation/text_util.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/os_helper.h"
#include "widgets/widget_animator.h"

namespace {

// An absent name and an empty one both count as no parent or no shortcut.
bool given(const std::optional<QString>& name) { return name && !name->isEmpty(); }

bool on_toolbar(const TabAction& a) {
  return a.location == QLatin1String("toolbar") || a.location == QLatin1String("both");
}

bool in_main_menu(const TabAction& a) {
  return a.location == QLatin1String("main_menu") || a.location == QLatin1String("both");
}

}  // namespace

// Construction, shared members and accessors.

Tab::Tab(int tab_id, const QString& tab_name, const QString& tool_tip, TabState state)
    : tab_id(tab_id),
      tool_tip(tool_tip),
      widget_animator(std::make_unique<WidgetAnimator>()),
      core_conf(tavrixcore::core_conf_glbl()),
      app_prefs(app_prefs_glbl()),
      thread_manager(std::make_unique<ThreadManager>()),
      _tab_name(tab_name),
      _state(static_cast<int>(state)) {}

// During destruction the virtual remove_actions reached from here is Tab's own version, since the
// derived part is already gone. A concrete tab that overrides it must undo its extra work earlier,
// for example in delete_.
Tab::~Tab() { _release_qt_objects(); }

// Runs from create once the concrete object exists; from Tab's constructor the two pure virtual
// steps could not reach the concrete tab. The base widgets come first so that the concrete steps
// can already use tab_widget and alert_box.
void Tab::_set_up() {
  _create_base_widgets();
  _create_widgets();
  _create_actions();
  _setup_actions();
  insert_actions();
  // A tab born deleted only holds a place in the tab list: it keeps no Qt objects.
  if (state() == TabState::DELETED) _release_qt_objects();
}

tavrixcore::Logger& Tab::logger() { return tavrixcore::log_manager_glbl().get_logger(); }
Notifier& Tab::notifier() { return notifier_glbl(); }
IconManager& Tab::icons() { return icons_glbl(); }
AppState& Tab::session_state() { return session_state_glbl(); }

QMainWindow* Tab::mainwnd() const { return session_state().mainwnd.data(); }
QToolBar* Tab::toolbar() const { return session_state().toolbar.data(); }
QMenuBar* Tab::menubar() const { return session_state().menubar.data(); }
QStatusBar* Tab::statusbar() const { return session_state().statusbar.data(); }
SignalRegistry* Tab::signal_hub() const { return session_state().signal_hub.get(); }

// The lock orders writers only: state() loads the atomic without taking it, so readers never wait.
// Only a lock time-out is turned into false; the stored value is then the one from before the
// call.
bool Tab::set_state(TabState value) {
  try {
    tavrixcore::TimedLock lock(_state_lock);
    _state.store(static_cast<int>(value));
    return true;
  } catch (const tavrixcore::LockTimeoutError& e) {
    logger().error(QStringLiteral("Could not change the state of tab %1 to %2: %3")
                       .arg(tab_id)
                       .arg(to_string(value), e.message()));
    return false;
  }
}

// The stored name is the cleaned one, which full_name later compares with the cleaned full name.
void Tab::set_tab_name(const QString& value) { _tab_name = TextUtil::clean_tab_name(value); }

// The full name counts only while it still cleans down to the current label name. After a rename
// to another label the comparison fails and the label name is returned, so nobody has to clear
// _full_name.
QString Tab::full_name() const {
  return !_full_name.isEmpty() && TextUtil::clean_tab_name(_full_name) == _tab_name ? _full_name : _tab_name;
}

void Tab::set_full_name(const QString& name) { _full_name = TextUtil::clean_full_tab_name(name); }

// Needs the session's tab holder, toolbar and main window as they are now, because they become the
// parents of the page, the Back action and the message box.
void Tab::_create_base_widgets() {
  QTabWidget* holder = session_state().tab_holder.data();
  tab_widget = new QWidget(holder);
  tab_widget->setContentsMargins(0, 0, 0, 0);
  tab_widget->setObjectName(AppDef::TAB_WIDGET_NAME_PREFIX + QString::number(tab_id));

  back_toolbar_action = new QAction(icons().back_icon(), QStringLiteral("Back"), toolbar());
  back_toolbar_action->setObjectName(QStringLiteral("action_tab_%1__back").arg(tab_id));
  back_toolbar_action->setToolTip(QStringLiteral("Return to main menu (Cmd + B)"));
  // Qt maps Ctrl to the Command key on macOS, which is the key the tool tip names.
  back_toolbar_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
  // The call is virtual, so a tab that overrides on_reset_toolbar_actions gets its own version on
  // Back. Passing this as the context drops the connection with the tab, even if the action is
  // still waiting for its deferred deletion.
  connect(back_toolbar_action, &QAction::triggered, this, [this]() { on_reset_toolbar_actions(); });
  // Back has a meaning only inside a sub-level of the toolbar, so it stays hidden until
  // show_toolbar_sub_menu shows it.
  back_toolbar_action->setVisible(false);

  alert_box = std::make_unique<MsgBox>(mainwnd());
}

// Runs from delete_, from the destructor and for a tab born deleted, so it must stand repetition:
// each pointer is cleared at once while deleteLater defers the deletion, and a second run finds
// nothing left to free.
void Tab::_release_qt_objects() {
  // Must come first: remove_actions finds the bar entries through the very pointers that the next
  // lines clear.
  remove_actions();
  for (const auto& a : tab_action_list) a->release_qt_objects();
  if (back_toolbar_action) back_toolbar_action->deleteLater();
  back_toolbar_action = nullptr;
  if (tab_widget) tab_widget->deleteLater();
  tab_widget = nullptr;
}

// Overridable operations.

void Tab::save(SaveMode) {}
void Tab::copy() {}
void Tab::paste() {}

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> Tab::get_tab_name_right_click_actions() {
  return {std::nullopt, std::nullopt};
}

// A failure to disconnect the jobs is logged and does not stop the tear-down, so the bars and the
// page are still cleared.
void Tab::delete_() {
  try {
    thread_manager->disconnect();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not disconnect the jobs of tab %1: %2").arg(tab_id).arg(e.what()));
  }
  // The entries vanish from view at once; their deletion waits for the event loop.
  for (const auto& a : tab_action_list) {
    if (a->toolbar_action) a->toolbar_action->setVisible(false);
    if (a->popup_action) a->popup_action->setVisible(false);
    if (a->main_menu) a->main_menu->setVisible(false);
    if (a->popup_menu) a->popup_menu->setVisible(false);
  }
  _release_qt_objects();
}

void Tab::lost_focus() {}

void Tab::gained_focus() {
  QToolBar* bar = toolbar();
  // The toolbar is shared between tabs, so one that was hidden before has to be shown again here.
  // A null toolbar is skipped.
  if (bar && !bar->isVisible()) bar->setVisible(true);
}

std::optional<QIcon> Tab::icon() const { return std::nullopt; }

bool Tab::has_changes() { return false; }

QStringList Tab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),   QStringLiteral("save"),        QStringLiteral("save_as"),
          QStringLiteral("rename"), QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

// The label shows the text as given, while set_tab_name stores its cleaned form. That call is
// virtual, so a tab that records its name elsewhere does so here too.
void Tab::update_tab_name(const QString& tab_name) {
  _update_tab_text(tab_name);
  set_tab_name(tab_name);
}

void Tab::_update_tab_text(const QString& new_text) {
  QTabWidget* holder = session_state().tab_holder.data();
  if (!holder || !tab_widget) return;
  // indexOf gives -1 for a page that is not in the holder, and the label is then left alone.
  const int index = holder->indexOf(tab_widget);
  if (index >= 0) holder->setTabText(index, new_text);
}

// Toolbar levels and merging.

void Tab::on_reset_toolbar_actions() {
  set_mainwnd_toolbar_action_visibility(true);
  if (back_toolbar_action) back_toolbar_action->setVisible(false);
  for (const auto& a : tab_action_list) {
    if (!a->toolbar_action) continue;
    a->toolbar_action->setVisible(!given(a->toolbar_parent_name));
  }
}

// Ignores toolbar levels: passing true also shows actions that belong to a sub-level, and
// on_reset_toolbar_actions sorts them out again. Main menus are not touched.
void Tab::change_actions_visibility(bool is_visible) {
  for (const auto& a : tab_action_list) _change_action_visibility(a.get(), is_visible);
}

void Tab::_change_action_visibility(TabAction* tab_action, bool is_visible) {
  if (!tab_action) return;
  if (tab_action->toolbar_action) tab_action->toolbar_action->setVisible(is_visible);
  if (tab_action->popup_action) tab_action->popup_action->setVisible(is_visible);
}

// Only detaches the entries; the Qt objects live on, so insert_actions can merge them again later.
// Commands nested under a main menu need no step of their own, as they leave with their parent's
// menu.
void Tab::remove_actions() {
  QToolBar* bar = toolbar();
  QMenuBar* menus = menubar();
  if (bar && back_toolbar_action) bar->removeAction(back_toolbar_action);
  for (const auto& a : tab_action_list) {
    if (bar && on_toolbar(*a) && a->toolbar_action) bar->removeAction(a->toolbar_action);
    if (menus && in_main_menu(*a) && a->main_menu) menus->removeAction(a->main_menu->menuAction());
  }
}

// Inserts in front of placeholders in the main window, which keeps the tab's entries together at a
// fixed place and in list order. With no placeholder found the pointer is null, and Qt then
// appends at the end of the bar.
void Tab::insert_actions() {
  QToolBar* bar = toolbar();
  QMenuBar* menus = menubar();
  QAction* toolbar_place = _toolbar_placeholder();
  // Inserted before the commands, so Back stands in front of them.
  if (bar && back_toolbar_action) bar->insertAction(toolbar_place, back_toolbar_action);

  QList<QAction*> toolbar_action_list;
  QList<QAction*> main_menu_action_list;
  for (const auto& a : tab_action_list) {
    if (on_toolbar(*a) && a->toolbar_action) toolbar_action_list << a->toolbar_action;
    // Only root menus go into the menu bar; a command with a menu parent is already an entry of
    // that parent's menu.
    if (in_main_menu(*a) && !given(a->menu_parent_name) && a->main_menu)
      main_menu_action_list << a->main_menu->menuAction();
  }
  if (bar) bar->insertActions(toolbar_place, toolbar_action_list);
  if (menus) menus->insertActions(_menu_placeholder(), main_menu_action_list);
}

QAction* Tab::_toolbar_placeholder() const {
  QMainWindow* win = mainwnd();
  return win ? win->findChild<QAction*>(QStringLiteral("action_placeholder_for_tabs")) : nullptr;
}

QAction* Tab::_menu_placeholder() const {
  QMainWindow* win = mainwnd();
  QMenu* menu = win ? win->findChild<QMenu*>(QStringLiteral("menu_placeholder_for_tabs")) : nullptr;
  return menu ? menu->menuAction() : nullptr;
}

// The reverse of on_reset_toolbar_actions for the tab's own entries: only children of parent_name
// remain, and the parentless actions, the parent among them, are hidden. With parent "export", an
// action naming "export" shows and one naming "view" or nothing does not. The main window's own
// actions are left to set_mainwnd_toolbar_action_visibility.
void Tab::show_toolbar_sub_menu(const QString& parent_name) {
  for (const auto& a : tab_action_list) {
    if (!a->toolbar_action) continue;
    a->toolbar_action->setVisible(a->toolbar_parent_name && *a->toolbar_parent_name == parent_name);
  }
  if (back_toolbar_action) back_toolbar_action->setVisible(true);
}

void Tab::set_mainwnd_toolbar_action_visibility(bool is_visible) {
  if (SignalRegistry* hub = signal_hub()) hub->on_mainwnd_toggle_toolbar_action_visibility(is_visible);
}

// Links every command to the parents it names, so all commands must be in tab_action_list by now;
// a parent may stand after its child. One popup_action can be an entry in several menus, as Qt
// allows an action in more than one.
void Tab::_setup_actions() {
  for (const auto& a : tab_action_list) {
    if (on_toolbar(*a) && given(a->toolbar_parent_name)) {
      _add_action_to_parent_popup(QStringLiteral("toolbar"), *a->toolbar_parent_name, *a);
      // A child starts hidden on the bar, since the toolbar opens at its top level.
      if (a->toolbar_action) a->toolbar_action->setVisible(false);
    }
    if (in_main_menu(*a) && given(a->menu_parent_name)) _add_action_to_parent_main_menu(*a->menu_parent_name, *a);
    if ((a->location == QLatin1String("popup") || a->location == QLatin1String("both")) && given(a->popup_parent_name))
      _add_action_to_parent_popup(QStringLiteral("popup"), *a->popup_parent_name, *a);
    // Debug builds of the core only. Each clash is logged twice, once from either side, because
    // both loops cover the whole list.
    if (tavrixcore::CoreDef::DEBUG && given(a->shortcut)) {
      for (const auto& other : tab_action_list) {
        if (a->name != other->name && a->shortcut == other->shortcut)
          logger().error(a->name + QStringLiteral(" and ") + other->name +
                         QStringLiteral(" actions share the same shortcut ") + *a->shortcut);
      }
    }
  }
}

// The location picks which commands may be the parent: "popup" accepts only those placed exactly
// in "popup", anything else those on the toolbar. The first match takes the entry and ends the
// search; an unknown parent is logged and the command stays out of that menu.
void Tab::_add_action_to_parent_popup(const QString& location, const QString& parent_name, TabAction& tab_action) {
  // TabAction makes popup_action only for a command that names a menu or pop-up parent, so a
  // toolbar parent alone is not enough and throws here.
  if (!tab_action.popup_action)
    throw tavrixcore::InvalidInputError(tab_action.name + QStringLiteral(" doesn't have popup_action"));
  for (const auto& parent : tab_action_list) {
    const bool qualifies =
        location == QLatin1String("popup") ? parent->location == QLatin1String("popup") : on_toolbar(*parent);
    if (!qualifies || parent->name != parent_name || !parent->popup_menu) continue;
    // The separators are added around the entry at this moment, so the order of tab_action_list is
    // the order in the menu.
    if (tab_action.add_seperator_before) parent->popup_menu->addSeparator();
    parent->popup_menu->addAction(tab_action.popup_action);
    if (tab_action.add_seperator_after) parent->popup_menu->addSeparator();
    return;
  }
  logger().error(QStringLiteral("Could not find popup for parent ") + location + QStringLiteral(" menu. Parent: ") +
                 parent_name);
}

void Tab::_add_action_to_parent_main_menu(const QString& parent_name, TabAction& tab_action) {
  if (!tab_action.popup_action)
    throw tavrixcore::InvalidInputError(tab_action.name + QStringLiteral(" doesn't have popup_action"));
  // Only a command without a menu parent of its own has a main_menu, so nesting ends at one level:
  // a child cannot be the parent of another command here.
  for (const auto& parent : tab_action_list) {
    if (parent->name != parent_name || !parent->main_menu) continue;
    parent->main_menu->addAction(tab_action.popup_action);
    return;
  }
  logger().error(QStringLiteral("Could not find parent main menu. parent_name: ") + parent_name +
                 QStringLiteral(". tab_action.name: ") + tab_action.name);
}

// Commands.

std::shared_ptr<TabAction> Tab::create_action(const QString& name, const TabActionOptions& options) {
  // Without a handler a command is accepted only as a pure container. A "main_menu" command with
  // no parent passes, while a "toolbar" command, or a "popup" command with a popup parent, throws
  // before anything is added to the list.
  if (!options.on_action) {
    const bool root_kind = options.location == QLatin1String("main_menu") || options.location == QLatin1String("popup");
    if (!root_kind || given(options.menu_parent_name) || given(options.popup_parent_name))
      throw tavrixcore::InvalidInputError(QStringLiteral(
          "No event handler provided for action. Only main menu and parent popup actions with no parents can have "
          "no event handler"));
  }
  auto action = std::make_shared<TabAction>(tab_id, name, options);
  // The list and the caller share the record, so it lives on when the caller drops the returned
  // pointer.
  tab_action_list.append(action);
  return action;
}

std::shared_ptr<TabAction> Tab::_find_action(const QString& name) const {
  for (const auto& a : tab_action_list)
    if (a->name == name) return a;
  return nullptr;
}

// Main menus keep their state; only toolbar and pop-up entries are switched. Names in the ignore
// list are skipped as they are, not enabled.
void Tab::set_actions_enabled(bool is_enabled, const QStringList& ignore_action_names) {
  for (const auto& a : tab_action_list) {
    if (ignore_action_names.contains(a->name)) continue;
    if (a->toolbar_action) a->toolbar_action->setEnabled(is_enabled);
    if (a->popup_action) a->popup_action->setEnabled(is_enabled);
  }
}

// Goes on after a match, so commands that share a name are switched together. An unknown name
// changes nothing.
void Tab::set_action_enabled(const QString& action_name, bool is_enabled) {
  for (const auto& a : tab_action_list) {
    if (a->name != action_name) continue;
    if (a->toolbar_action) a->toolbar_action->setEnabled(is_enabled);
    if (a->popup_action) a->popup_action->setEnabled(is_enabled);
  }
}

void Tab::change_action_icon(const QString& name, const QIcon& icon) {
  const auto a = _find_action(name);
  if (!a) return;
  // The record takes the new icon only if it had one from the start; the Qt objects take it either
  // way.
  if (a->icon) a->icon = icon;
  if (a->toolbar_action) a->toolbar_action->setIcon(icon);
  if (a->popup_action) a->popup_action->setIcon(icon);
}

// Helpers.

bool Tab::is_safe_to_open_with_os(const QString& file_path) {
  // Documents, pictures and media that desktop viewers show without running anything. Scripts,
  // programs, launchers, web pages, archives and office files that may carry macros are not here.
  static const QStringList kinds{
      QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("md"),     QStringLiteral("rtf"),
      QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp"),    QStringLiteral("docx"),
      QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("png"),    QStringLiteral("jpg"),
      QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp"),    QStringLiteral("webp"),
      QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("mp3"),    QStringLiteral("wav"),
      QStringLiteral("ogg"),  QStringLiteral("mp4"),  QStringLiteral("webm"),   QStringLiteral("csv"),
      QStringLiteral("tsv"),  QStringLiteral("json"), QStringLiteral("parquet")};
  const QFileInfo info(file_path);
  // Only the last suffix counts, in lower case: "Report.PDF" passes as "pdf", "data.tar.gz" is
  // judged by "gz" and fails, and a name without a suffix fails too.
  if (!kinds.contains(info.suffix().toLower())) return false;
  // A link is judged by what it points at as well.
  const QString target = info.canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, and the suffix of the given name
  // then decides alone. A link named "notes.txt" that leads to "run.sh" is refused, since "sh" is
  // not in the list.
  return target.isEmpty() || kinds.contains(QFileInfo(target).suffix().toLower());
}

// Tries the application first, then the desktop's default program, then the folder view, and stops
// at the first that applies. A missing path or a directory is ignored without a message.
void Tab::open_local_file(const QString& file_path, bool ask_to_open) {
  const QFileInfo info(file_path);
  if (!info.exists() || !info.isFile()) return;
  if (ask_to_open) {
    const auto answer =
        alert_box->question(QStringLiteral("Would you like to open the below file?\n\n") + file_path, QString(),
                            QStringLiteral("Open File?"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->Yes);
    // No answer counts like No: nothing is opened.
    if (!answer || *answer != alert_box->Yes) return;
  }
  if (tavrixcore::LocalFile::can_app_open(file_path)) {
    signal_hub()->on_open_tab(local_file_tab_opening(file_path));
    return;
  }
  if (is_safe_to_open_with_os(file_path)) {
    // Errors from the desktop hand-over end here as a warning, so they cannot escape into the
    // event loop that called the command.
    try {
      _open_with_os(file_path);
    } catch (...) {
      logger().warning(QStringLiteral("Issue opening ") + file_path + QStringLiteral(" with OS"), true);
    }
    return;
  }
  // Anything that might run code is only shown in its folder; the user decides what to do with it.
  logger().info(QStringLiteral("Not opening ") + file_path + QStringLiteral(" with OS: showing its folder instead"));
  try {
    _show_in_file_manager(file_path);
  } catch (...) {
    logger().warning(QStringLiteral("Issue showing the folder of ") + file_path, true);
  }
}

void Tab::_open_with_os(const QString& file_path) { tavrixcore::OSHelper::open_file(file_path); }

void Tab::_show_in_file_manager(const QString& file_path) {
  // Hands over the directory and not the file, so the file itself is not opened.
  tavrixcore::OSHelper::open_file(QFileInfo(file_path).absolutePath());
}

void Tab::highlight_widget(QWidget* widget, int highlight_for_msec) {
  widget_animator->highlight_widget(widget, highlight_for_msec);
}

void Tab::change_font_size(QWidget* widget, const FontHelper::FontChange& change) {
  FontHelper::change_font_size(widget, change);
}
