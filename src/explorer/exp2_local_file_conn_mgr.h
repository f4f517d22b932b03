#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "explorer/exp2_file_like_conn_mgr.h"

class Exp2LocalFilePreviewWidgetMgr;
class LocalFileTreeNavWidgetMgr;
class TVXDirectoryTreeElement;
namespace tavrixcore {
class LocalFileConnConf;
class SamplingSettings;
}  // namespace tavrixcore

// The page of this machine's files: browse the tree, preview a file at once (read on the UI thread), and hand
// a file (load), a target path (save) or a path (select path) up as an Explore2Result. Its configuration must
// be a LocalFileConnConf; the page writes the selection into it, and each hand-over carries a copy of it.
// In load mode a file the application cannot open goes to the desktop's default application instead, unless
// it is a program or a launcher; in save mode an existing file is replaced only after the user agrees.
class Exp2LocalFileConnMgr : public Exp2FileLikeConnMgr {
 public:
  Exp2LocalFileConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                       NodePtr node = nullptr);
  ~Exp2LocalFileConnMgr() override;

  void on_display() override {}
  void on_new_folder() override;
  void on_nav_tree_item_delete_request() override;

  // "<file> no longer exists": shown for a file deleted after the tree listed it.
  static QString gone_text(const QString& path);

  // Only previews read it; a copy taken at construction, so OK's sampling never reaches a preview.
  std::shared_ptr<tavrixcore::LocalFileConnConf> preview_conn_conf;
  std::unique_ptr<LocalFileTreeNavWidgetMgr> tree_nav_widget_mgr;
  std::unique_ptr<Exp2LocalFilePreviewWidgetMgr> preview_widget_mgr;
  // Opens a file with the desktop's default application (throws on failure); tests replace it.
  std::function<void(const QString&)> os_open_file;

 protected:
  friend class TestExp2LocalFilePage;

  // Builds the panel, then the sub-managers that drive it, wires them and lists the tree.
  void create_widgets() override;
  void create_conn_widget() override;
  TreeNavWidgetMgr* _tree_mgr() const override;
  Exp2PreviewWidgetMgr* _preview_mgr() const override;
  // The home folder.
  QString _default_key() const override;
  QString _preview_log_prefix() const override;

  std::shared_ptr<tavrixcore::LocalFileConnConf> _local_conn_conf() const;
  void _update_conn_conf(const QString& key) override;
  QString _create_default_selected_path(const TVXDirectoryTreeElement& element) const;
  // The selection's proposed path: a folder joined with file_name, a file with file_name's extension appended.
  static QString _default_selected_path(const QString& key, bool is_folder, const std::optional<QString>& file_name);
  // Save mode: the file the key line names, a name without a folder taken inside the selected folder (the selected
  // file's folder, else the home folder); "" after a box saying why it cannot be written (no name, a folder).
  QString _write_target(const QString& typed);
  void _on_nav_element_selected(const ElementPtr& element) override;
  void _on_nav_element_double_clicked(const ElementPtr& element) override;
  void _try_opening_other_file_type(const QString& path);
  // A program or a desktop launcher: never handed to the desktop from here.
  static bool _is_launchable(const QString& path);

  static bool _preview_allowed_for(const QString& key, bool is_folder);
  // Load mode, a file of the tree or the key line that is gone since it was listed: says so in the preview (or
  // in a box, with `in_box`), lists the folder of its element (without one, of the tree's selection when that is
  // the file) again and answers true.
  bool _refuse_gone_file(const QString& path, bool in_box, ElementPtr element = nullptr);
  void _on_ok() override;
  // Save mode: true when path names no existing file or the user agreed to replace it.
  bool _may_replace(const QString& path);

  QString _selected_folder;  // the folder of the last selection: a typed name without a folder lies there
};
