#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "foundation/wsm_list_provider.h"
#include "widgets/save_mode.h"

class CloudAppManager;
class QTabWidget;

// The registry of open tabs behind the main window's commands. This build holds only the Explore page:
// worksheets, the Cloud Workers tab, documentation and tutorial tabs are not part of it yet, and every
// request for them tells the user so instead of pretending to work.
class TabManager : public QObject, public WsmListProvider {
  Q_OBJECT

 public:
  // One open tab.
  struct TabEntry {
    int tab_id = -1;
    QString tab_name;
    QPointer<QWidget> widget;
    QStringList mainwnd_actions_to_hide;
    std::function<bool()> has_changes;  // empty: never holds unsaved work
  };

  // Needs the main window and tab widget from the session state (set_main_win first).
  TabManager();
  ~TabManager() override;

  void assign_cloud_node_mgr();
  void on_delete_key_pressed();
  const TabEntry* get_current_tab() const;
  void on_copy();
  void on_paste();
  void on_save(SaveMode save_mode);
  void close_current_tab();
  void close_tab(int tab_holder_index = -1, bool ask_close_confirmation = true);
  void on_explore2();
  void on_cloud();
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_get_tab_name_right_click_actions(
      int tab_holder_index) const;
  bool can_safely_close_tabs();
  // Registers the tab under a session-unique name and shows it in the tab widget; returns its id.
  int add_tab(TabEntry tab);
  void on_settings(const QString& auto_config = {}, const QString& view_tab_name = {});
  // Whether a tutorial can be opened; the start-up offer is made only then. None exists in this build.
  bool tutorial_available() const { return false; }

  QList<std::shared_ptr<tavrixcore::WorksheetManager>> get_active_wsm_list() const override { return {}; }

  CloudAppManager* cloud_node_mgr = nullptr;
  QList<TabEntry> tab_list;
  int last_tab_id = 1;
  int active_tab_id = -1;
  int previous_tab_id = -1;
  std::optional<int> explore_tab_id;

  inline static const QString WORKSHEETS_NOT_AVAILABLE =
      QStringLiteral("Opening data as a worksheet is not available in this build yet, so this file was not opened:\n");
  inline static const QString PASTE_NOT_AVAILABLE =
      QStringLiteral("Pasting data as a worksheet is not available in this build yet.");
  inline static const QString CLOUD_NOT_AVAILABLE =
      QStringLiteral("Managing Cloud Workers is not available in this build yet.");
  inline static const QString HELP_NOT_AVAILABLE =
      QStringLiteral("The documentation is not available in this build yet.");
  inline static const QString TUTORIAL_NOT_AVAILABLE =
      QStringLiteral("The tutorial is not available in this build yet.");

 private:
  void _on_open_datasheet_tab(const QString& file_path, const QString& tab_name, bool delete_after_open);
  void _on_open_help(bool use_development_server);
  void _on_open_tutorial(bool use_development_server);
  void _on_rename_tab(int tab_id, const QString& new_name);
  void _on_tab_holder_changed(int index);
  QString _get_session_unique_tab_name(const QString& tab_name, int skip_tab_id = -1) const;
  int _index_of_tab_id(int tab_id) const;
  int _tab_id_at(int tab_holder_index) const;
  void _tell(const QString& msg);

  QPointer<QTabWidget> _tab_holder;
  QList<QMetaObject::Connection> _hub_connections;
};
