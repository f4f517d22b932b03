#pragma once

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppState;

// Where and how a tab command is shown; every field is optional.
struct TabActionOptions {
  std::optional<QString> text;
  std::optional<QIcon> icon;
  std::function<void()> on_action;
  QString location = QStringLiteral("both");  // "both", "toolbar", "main_menu", "popup" or "all"
  std::optional<QString> tooltip;
  std::optional<QString> shortcut;
  std::optional<QString> menu_parent_name;
  std::optional<QString> toolbar_parent_name;
  std::optional<QString> popup_parent_name;
  bool add_drop_down_menu_to_toolbar = false;
  bool add_seperator_after = false;
  bool add_seperator_before = false;
};

// One command of a tab with the Qt objects that show it. The objects belong to the record: they are
// parented to the shared bars or the main window and deleted with the record.
class TabAction {
 public:
  // Throws InvalidInputError for an unknown location, before anything is built.
  TabAction(int tab_id, const QString& name, const TabActionOptions& options);
  ~TabAction();
  TabAction(const TabAction&) = delete;
  TabAction& operator=(const TabAction&) = delete;

  // Deletes the Qt objects (deferred, so a handler that is running may finish); the fields stay.
  void release_qt_objects();

  static bool is_valid_location(const QString& location);

  AppState& session_state;
  int tab_id;
  QString name;
  std::optional<QString> text;
  std::optional<QIcon> icon;
  std::function<void()> on_action;
  QString location;
  std::optional<QString> tooltip;
  std::optional<QString> shortcut;
  std::optional<QString> menu_parent_name;
  std::optional<QString> toolbar_parent_name;
  std::optional<QString> popup_parent_name;
  bool add_seperator_after = false;
  bool add_seperator_before = false;

  QPointer<QAction> popup_action;
  QPointer<QMenu> popup_menu;
  QPointer<QAction> toolbar_action;
  QPointer<QMenu> main_menu;

 private:
  bool _toolbar_action_is_menu_action = false;
};
