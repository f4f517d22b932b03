/*
 * Builds the window's actions and hangs them in the menu bar, the toolbar and the Save popup, then
 * shows or hides them by name. Most commands exist as a pair of actions, one for a menu and one
 * for the toolbar, so that each place can be hidden without the other. Building needs the menu
 * bar, the toolbar and the tab widget to exist, because the new menus take them as parents.
 * Toolbar entries are also kept in _toolbar_action_list, which the bulk visibility switch walks.
 * The order in which actions are added is the order the user sees.
 */
#include <QMenu>

#include "foundation/icon_manager.h"
#include "shell/main_win.h"
#include "shell/tab.h"

// ---- Actions, menus and toolbar ----

std::pair<QAction*, QAction*> MainWin::_create_action_duo(const QString& name, const QString& title, const QIcon& icon,
                                                          void (MainWin::*on_action)(), const QString& tooltip,
                                                          const QString& shortcut) {
  // Index 0 is the menu action and index 1 the toolbar one. The window is the parent of both, so
  // it deletes them even where a caller drops one.
  QAction* made[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    auto* action = new QAction(this);
    // The index keeps object names unique: "open" gives action_main_open_0 and action_main_open_1.
    action->setObjectName(QStringLiteral("action_main_") + name + QLatin1Char('_') + QString::number(i));
    action->setIcon(icon);
    action->setText(title);
    if (!tooltip.isEmpty()) action->setToolTip(tooltip);
    // Only the menu action gets the shortcut. With the same key on two actions of one window Qt
    // finds it ambiguous and triggers neither.
    if (!shortcut.isEmpty() && i == 0) action->setShortcut(QKeySequence(shortcut));
    // The lambda drops the checked flag that triggered() carries, so the handlers can take no
    // arguments. The member pointer is captured by value and outlives this call.
    connect(action, &QAction::triggered, this, [this, on_action] { (this->*on_action)(); });
    made[i] = action;
  }
  return {made[0], made[1]};
}

// Puts an action on the toolbar and in the list together; an action added to the toolbar alone
// would stay out of the bulk visibility switch.
void MainWin::_add_toolbar_action(QAction* action) {
  _toolbar_action_list.append(action);
  toolbar->addAction(action);
}

void MainWin::_create_actions_menus() {
  // The three top-level menus come first, since the two action builders below fill menu_file and
  // menu_help. Adding them in this order gives File, the hidden placeholder, then Help.
  menu_file = new QMenu(menubar);
  menu_file->setObjectName(QStringLiteral("menu_file"));
  menu_file->setTitle(QStringLiteral("File"));
  menubar->addAction(menu_file->menuAction());
  menu_placeholder_for_tabs = new QMenu(menubar);
  menu_placeholder_for_tabs->setObjectName(QStringLiteral("menu_placeholder_for_tabs"));
  menu_placeholder_for_tabs->setTitle(QString());
  // The menu's own action is what the menu bar shows, so hiding it keeps a position between File
  // and Help without an empty title.
  menu_placeholder_for_tabs->menuAction()->setVisible(false);
  menubar->addAction(menu_placeholder_for_tabs->menuAction());
  menu_help = new QMenu(menubar);
  menu_help->setObjectName(QStringLiteral("menu_help"));
  menu_help->setTitle(QStringLiteral("Help"));
  menubar->addAction(menu_help->menuAction());
  _create_file_actions();
  _create_window_actions();
  popup_menu_tab_widget = new QMenu(QStringLiteral("MenuTabHolderWidget"), tab_holder);
  popup_menu_tab_widget->setToolTipsVisible(true);
}

// Open, copy and paste, the save family, rename and close.
void MainWin::_create_file_actions() {
  IconManager& icons = icons_glbl();
  // std::tie needs a variable for each half of the pair. This one takes the toolbar half of
  // commands that keep only a menu entry.
  QAction* unused = nullptr;
  std::tie(action_open_menu, action_open) =
      _create_action_duo(QStringLiteral("open"), QStringLiteral("Open"), icons.open_icon, &MainWin::_on_open, {},
                         QStringLiteral("Ctrl+O"));
  menu_file->addAction(action_open_menu);
  _add_toolbar_action(action_open);

  // Copy and Paste are made singly, as the toolbar carries neither; each therefore has one action
  // and one shortcut.
  action_copy_menu = new QAction(this);
  action_copy_menu->setObjectName(QStringLiteral("action_main_copy"));
  action_copy_menu->setIcon(icons.copy_icon());
  action_copy_menu->setText(QStringLiteral("Copy"));
  action_copy_menu->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  connect(action_copy_menu, &QAction::triggered, this, [this] { _on_copy(); });
  menu_file->addAction(action_copy_menu);
  action_paste_menu = new QAction(this);
  action_paste_menu->setObjectName(QStringLiteral("action_main_paste"));
  action_paste_menu->setIcon(icons.copy_icon());
  action_paste_menu->setText(QStringLiteral("Paste"));
  action_paste_menu->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  connect(action_paste_menu, &QAction::triggered, this, [this] { _on_paste(); });
  menu_file->addAction(action_paste_menu);

  std::tie(action_save_menu, action_save) =
      _create_action_duo(QStringLiteral("save"), QStringLiteral("Save"), icons.save_icon, &MainWin::_on_save, {},
                         QStringLiteral("Ctrl+S"));
  menu_file->addAction(action_save_menu);
  std::tie(action_save_as_menu, action_save_as) =
      _create_action_duo(QStringLiteral("save_as"), QStringLiteral("Save As"), icons.save_icon, &MainWin::_on_save_as);
  menu_file->addAction(action_save_as_menu);
  std::tie(action_export_data_menu, action_export_data) = _create_action_duo(
      QStringLiteral("export_data"), QStringLiteral("Export Data"), icons.export_data_icon, &MainWin::_on_export_data);
  menu_file->addAction(action_export_data_menu);
  std::tie(action_apply_steps_menu, action_apply_steps) =
      _create_action_duo(QStringLiteral("apply_steps"), QStringLiteral("Apply Steps to Other Data"),
                         icons.export_data_icon, &MainWin::_on_apply_steps);
  menu_file->addAction(action_apply_steps_menu);

  // The popup takes the toolbar halves of the pairs, while the File menu holds the menu halves.
  // The toolbar is its parent and so deletes it.
  popup_menu_save = new QMenu(QStringLiteral("PopupMenuSave"), toolbar);
  popup_menu_save->setToolTipsVisible(true);
  popup_menu_save->addAction(action_save_as);
  popup_menu_save->addAction(action_export_data);
  popup_menu_save->addAction(action_apply_steps);
  // A menu's own action placed on a toolbar becomes a button with an arrow: the arrow opens the
  // popup, and pressing the button itself triggers the action, which is connected to _on_save
  // below.
  action_save_toolbar_popup = popup_menu_save->menuAction();
  action_save_toolbar_popup->setObjectName(QStringLiteral("save_toolbar"));
  action_save_toolbar_popup->setText(QStringLiteral("Save"));
  action_save_toolbar_popup->setIcon(icons.save_icon);
  connect(action_save_toolbar_popup, &QAction::triggered, this, [this] { _on_save(); });
  _add_toolbar_action(action_save_toolbar_popup);

  std::tie(action_rename_menu, unused) =
      _create_action_duo(QStringLiteral("rename"), QStringLiteral("Rename"), icons.rename_icon(), &MainWin::_on_rename);
  menu_file->addAction(action_rename_menu);
  std::tie(action_close_menu, action_close) =
      _create_action_duo(QStringLiteral("close"), QStringLiteral("Close"), icons.close_icon, &MainWin::_on_close,
                         QStringLiteral("Close Tab"), QStringLiteral("Ctrl+W"));
  menu_file->addAction(action_close_menu);
  _add_toolbar_action(action_close);
  toolbar_separator_file = toolbar->addSeparator();
  // addSeparator has already put the separator on the toolbar, so it is only listed here, letting
  // it hide and show with the buttons around it.
  _toolbar_action_list.append(toolbar_separator_file);
}

// Explore, the application log, the tabs' place, Cloud Workers, settings and help.
void MainWin::_create_window_actions() {
  IconManager& icons = icons_glbl();
  QAction* unused = nullptr;
  std::tie(action_explore2_menu, action_explore2) = _create_action_duo(
      QStringLiteral("explore"), QStringLiteral("Explore"), icons.explore_icon, &MainWin::_on_explore2,
      QStringLiteral("Explore files, databases, data warehouses and data lakes"), QStringLiteral("Ctrl+E"));
  menu_file->addAction(action_explore2_menu);
  _add_toolbar_action(action_explore2);
  std::tie(action_app_log_menu, unused) =
      _create_action_duo(QStringLiteral("app_log"), QStringLiteral("Application Log"), icons.activity_log_icon(),
                         &MainWin::_on_app_log, QStringLiteral("Display Application log"), QStringLiteral("Ctrl+L"));
  menu_file->addAction(action_app_log_menu);
  toolbar_separator_cloud = toolbar->addSeparator();
  _toolbar_action_list.append(toolbar_separator_cloud);

  // An invisible marker between the two separators. The word "placeholder" in its object name
  // matters: the bulk visibility switch tests for it, and under another name the marker would turn
  // up as an empty button.
  action_placeholder_for_tabs = new QAction(this);
  action_placeholder_for_tabs->setObjectName(QStringLiteral("action_placeholder_for_tabs"));
  action_placeholder_for_tabs->setVisible(false);
  _add_toolbar_action(action_placeholder_for_tabs);
  toolbar_separator_tabs = toolbar->addSeparator();
  _toolbar_action_list.append(toolbar_separator_tabs);

  std::tie(action_settings_menu, action_settings) = _create_action_duo(
      QStringLiteral("settings"), QStringLiteral("Settings"), icons.settings_icon, &MainWin::_on_settings);
  std::tie(action_cloud_menu, action_cloud) =
      _create_action_duo(QStringLiteral("cloud"), QStringLiteral("Cloud"), icons.cloud_details_icon,
                         &MainWin::_on_cloud, QStringLiteral("Manage Cloud Workers"));
  // Both halves were made with the title "Cloud"; only the menu entry gets the longer text, and
  // the toolbar button keeps the short one.
  action_cloud_menu->setText(QStringLiteral("Cloud Workers"));
  menu_file->addAction(action_cloud_menu);
  _add_toolbar_action(action_cloud);
  // Settings sits in the Help menu, not in File. On the toolbar it follows Cloud, although its
  // pair was made earlier, because adding decides the position.
  menu_help->addAction(action_settings_menu);
  _add_toolbar_action(action_settings);
  std::tie(action_help_menu, unused) =
      _create_action_duo(QStringLiteral("help"), QStringLiteral("Help"), icons.help_icon, &MainWin::_on_help);
  menu_help->addAction(action_help_menu);
  std::tie(action_tutorial_menu, unused) = _create_action_duo(QStringLiteral("tutorial"), QStringLiteral("Tutorial"),
                                                              icons.tutorial_icon(), &MainWin::_on_tutorial);
  menu_help->addAction(action_tutorial_menu);
  std::tie(action_about_menu, unused) =
      _create_action_duo(QStringLiteral("about"), QStringLiteral("About"), icons.tavrix_icon, &MainWin::_on_about);
  menu_help->addAction(action_about_menu);

  // Quitting closes the window, as its close button does: the same question about unsaved work first. A
  // shortcut works only on an action some widget holds, so the window holds it.
  action_quit = new QAction(this);
  action_quit->setObjectName(QStringLiteral("action_main_quit"));
  action_quit->setText(QStringLiteral("Quit"));
  action_quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  connect(action_quit, &QAction::triggered, this, [this] { close(); });
  addAction(action_quit);
}

// Sets the whole state on each call: a name in the list hides its actions, and every other name in
// the table below is shown again. Hiding {"save", "cloud"} hides both Save actions and the Cloud
// toolbar button, while the Cloud Workers menu entry stays. Names outside the table have no
// effect. Qt also disables a hidden action, so hiding "copy" stops Ctrl+C from reaching _on_copy.
void MainWin::_on_mainwnd_toggle_actions(const QStringList& actions_to_hide) {
  const auto set = [&](const QString& name, std::initializer_list<QAction*> actions) {
    const bool visible = !actions_to_hide.contains(name);
    for (QAction* a : actions) a->setVisible(visible);
  };
  set(QStringLiteral("copy"), {action_copy_menu});
  set(QStringLiteral("paste"), {action_paste_menu});
  set(QStringLiteral("save"), {action_save_menu, action_save});
  set(QStringLiteral("save_as"), {action_save_as, action_save_as_menu});
  set(QStringLiteral("save_toolbar"), {action_save_toolbar_popup});
  set(QStringLiteral("rename"), {action_rename_menu});
  set(QStringLiteral("export_data"), {action_export_data, action_export_data_menu});
  set(QStringLiteral("apply_steps"), {action_apply_steps, action_apply_steps_menu});
  set(QStringLiteral("settings_separator"), {toolbar_separator_tabs});
  set(QStringLiteral("settings"), {action_settings});
  set(QStringLiteral("cloud"), {action_cloud});
}

// Writes the same visible flag as _on_mainwnd_toggle_actions, so the later call wins: passing true
// also shows toolbar entries that were hidden there by name. Separators have no object name and
// therefore follow along. Menu entries are not in the list and stay as they are.
void MainWin::_on_mainwnd_toggle_toolbar_action_visibility(bool is_visible) {
  for (QAction* action : std::as_const(_toolbar_action_list))
    if (!action->objectName().contains(QStringLiteral("placeholder"))) action->setVisible(is_visible);
}
