#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_tree_nav_widget.h"
#include "models/tvx_directory_tree_element.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/util/object_storage_meta.h"

class MsgBox;
class ThreadManager;
namespace tavrixcore {
class Logger;
}

// Controller behind one lazy file tree. The base turns listings into tree elements and runs the new-folder
// dialog and the delete confirmation; a subclass lists, creates and deletes on its source. A subclass calls
// _register_widget_events() at the end of its own constructor (a base constructor cannot reach it).
class TreeNavWidgetMgr {
 public:
  using ElementPtr = TVXDirectoryTreeElement::Ptr;

  inline static const QString NEW_FOLDER_TITLE = QStringLiteral("Create new folder");
  inline static const QString NEW_FOLDER_DEFAULT_NAME = QStringLiteral("New_Folder");
  inline static const QString DELETE_TITLE = QStringLiteral("Confirm delete");
  inline static const QString NO_SELECTION_TO_DELETE = QStringLiteral("Please select an item to delete");
  inline static const QString FOLDERS_NOT_LISTED =
      QStringLiteral("The folders are not listed yet. Please try again once they are shown.");

  TreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget);
  virtual ~TreeNavWidgetMgr();
  TreeNavWidgetMgr(const TreeNavWidgetMgr&) = delete;
  TreeNavWidgetMgr& operator=(const TreeNavWidgetMgr&) = delete;

  // The prefix the top level is listed at; none here.
  virtual std::optional<QString> get_default_prefix() const;
  // Lists the top level again and rebuilds the tree from it.
  virtual void refresh() = 0;

  // Asks for a folder name under the selected folder (or the selected file's folder, or the root path).
  void on_new_folder();
  // Asks "Confirm delete" (No by default) for the selected element, then deletes it.
  void on_nav_tree_item_delete_request();
  void set_total_rows(const std::optional<QString>& key, std::optional<qint64> total_rows);

  // Why a typed folder name is refused ("", "." and "..", or one holding a path separator); empty when fine.
  static QString folder_name_error(const QString& name);

  tavrixcore::ConnConfPtr conn_conf;
  QPointer<Exp2TreeNavWidget> tree_nav_widget;
  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<ThreadManager> thread_manager;
  std::unique_ptr<MsgBox> alert_box;

 protected:
  // Folders first (stable), each folder not yet listed with one "Loading..." placeholder child. Reorders
  // the list in place.
  QList<ElementPtr> _convert_to_tree_element_list(QList<tavrixcore::ObjectStorageMeta>& cloud_node_file_meta_list);

  virtual void _register_widget_events() = 0;
  // Creates the folder `path`, then lists `root_path` again under its element (none: the top level).
  virtual void _create_new_folder(const QString& path, const QString& root_path,
                                  const std::optional<QString>& root_element_uuid = std::nullopt) = 0;
  virtual void _on_delete_accepted(const QString& key, bool is_folder) = 0;

  // Connections to the widget's events, undone when the manager goes.
  QList<QMetaObject::Connection> _widget_connections;

 private:
  friend class TestExp2TreeNav;
};
