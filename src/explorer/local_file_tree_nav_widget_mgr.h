#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/tree_nav_widget_mgr.h"

namespace tavrixcore {
class LocalFile;
class LocalFileMetaTree;
}  // namespace tavrixcore

// The local file system's tree, listed one folder level at a time on the user-interface thread. Opens at
// home/tavrix/samples/data as far as those folders exist.
class LocalFileTreeNavWidgetMgr : public TreeNavWidgetMgr {
 public:
  inline static const QString DELETED_LOG_INTRO = QStringLiteral("Deleted file/folder: ");

  LocalFileTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget);
  ~LocalFileTreeNavWidgetMgr() override;

  // Lists the top level, then opens the initial path. Called once by the page.
  void initialize();
  void refresh() override;
  // Lists the folder holding `element` again (the top level for a top-level element); a file that went
  // leaves the tree.
  void refresh_folder_of(const ElementPtr& element);

  std::unique_ptr<tavrixcore::LocalFile> local_file;
  std::unique_ptr<tavrixcore::LocalFileMetaTree> local_file_meta_tree;

 protected:
  void _register_widget_events() override;
  void _create_new_folder(const QString& path, const QString& root_path,
                          const std::optional<QString>& root_element_uuid = std::nullopt) override;
  void _on_delete_accepted(const QString& key, bool is_folder) override;

 private:
  friend class TestExp2TreeNav;

  void _load_tree_view_elements(const QString& prefix = {}, const std::optional<QString>& element_uuid = std::nullopt);
  void _go_to_initial_path();
  bool _go_to_path(const QString& path);
  void _on_load_elements(const QString& prefix, const QString& element_uuid);
};
