#pragma once

#include <QMainWindow>

class QMenuBar;
class QStatusBar;
class QTabWidget;
class QToolBar;

namespace tavrix_test {

// What the tab framework needs of the main window: its bars, its tab widget and the tab placeholders.
// Registers itself as the session's main window.
class TabHostWindow : public QMainWindow {
 public:
  explicit TabHostWindow(bool menu_placeholder_visible = true);

  QMenuBar* menubar;
  QToolBar* toolbar;
  QStatusBar* statusbar;
  QTabWidget* tab_holder;

 protected:
  struct BarsOnly {};
  // Only the bars and the tab widget: the caller lays out the placeholders, then registers the window.
  explicit TabHostWindow(BarsOnly);
  void _register_as_main_window();
};

}  // namespace tavrix_test
