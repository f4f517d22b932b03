/*
 * Builds a bare main window for tests of the tab framework: first the bars and the central tab
 * widget, then two hidden or optional placeholders, and last its pointers go into the global
 * session state. The public constructor delegates the first part, so a subclass can take that part
 * alone and register itself later.
 */
#include "support/tab_host_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "foundation/app_state.h"

namespace tavrix_test {

TabHostWindow::TabHostWindow(BarsOnly) {
  menubar = new QMenuBar(this);
  setMenuBar(menubar);
  toolbar = new QToolBar(this);
  addToolBar(toolbar);
  statusbar = new QStatusBar(this);
  setStatusBar(statusbar);
  tab_holder = new QTabWidget(this);
  setCentralWidget(tab_holder);
}

TabHostWindow::TabHostWindow(bool menu_placeholder_visible) : TabHostWindow(BarsOnly{}) {
  auto* placeholder = new QAction("placeholder", this);
  placeholder->setObjectName("action_placeholder_for_tabs");
  placeholder->setVisible(false);
  toolbar->addAction(placeholder);
  auto* menu_placeholder = new QMenu(menubar);
  menu_placeholder->setObjectName("menu_placeholder_for_tabs");
  menubar->addAction(menu_placeholder->menuAction());
  // The menu action stands for the whole menu in the bar, so hiding it hides the menu.
  if (!menu_placeholder_visible) menu_placeholder->menuAction()->setVisible(false);
  _register_as_main_window();
}

void TabHostWindow::_register_as_main_window() {
  AppState& s = session_state_glbl();
  s.mainwnd = this;
  s.toolbar = toolbar;
  s.menubar = menubar;
  s.statusbar = statusbar;
  s.tab_holder = tab_holder;
}

}  // namespace tavrix_test
