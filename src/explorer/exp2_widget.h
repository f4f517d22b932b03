#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "foundation/explore2_task.h"

class AppState;
class Exp2ConnTreeWidget;
class IconManager;
class Ui_ExplorerForm;

// The explorer pane: the connection tree on the left (collapsible with the narrow button beside it), the
// stacked pages on the right (conn_container, whose first page is the "Please select a connection"
// placeholder). It holds no explorer logic: its coordinator adds, shows and removes the pages.
class Exp2Widget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int LEFT_PANE_DEFAULT_WIDTH = 200;
  static constexpr int LEFT_PANE_MIN_WIDTH = 200;
  static constexpr int LEFT_PANE_ZERO_WIDTH = 0;
  static constexpr int RIGHT_PANE_DEFAULT_WIDTH = 2000;

  inline static const QString HIDE_CONNECTIONS = QStringLiteral("Hide Connections");
  inline static const QString SHOW_CONNECTIONS = QStringLiteral("Show Connections");
  inline static const QString DARK_SPLITTER_STYLE =
      QStringLiteral("QSplitter#main_splitter::handle {background: rgb(40, 40, 40); border: 0px;padding: 0px;}");
  inline static const QString LIGHT_SPLITTER_STYLE =
      QStringLiteral("QSplitter#main_splitter::handle {background: rgb(212, 216, 221); border: 0px;padding: 0px;}");

  Exp2Widget(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2Widget() override;

  // Shown: the container first, then the sizes (200, 2000); hidden: the sizes (0, 2000) first.
  void set_conn_tree_visibility(bool visible);
  // The button's tool tip and icon follow the tree's real visibility; the handle's colour the dark mode.
  void update_conn_divider_style();
  // Adds a page to the stack without showing it.
  void add_widget(QWidget* conn_widget);
  void show_widget(QWidget* conn_widget);
  // Takes a page out of the stack; the widget is not destroyed.
  void remove_widget(QWidget* conn_widget);

  AppState* session_state = nullptr;
  IconManager* icons = nullptr;
  Explore2Task explore2_task;
  std::unique_ptr<Ui_ExplorerForm> ui;
  Exp2ConnTreeWidget* conn_tree_widget = nullptr;

 private:
  void _create_widgets();
  void _prepare_ui();
  void _create_event_handlers();
  void _on_conn_left_pane_controller_button_clicked();
};
