#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_file_like_conn_mgr.h"

class AppState;
class Exp2CloudPreviewWidgetMgr;
class Exp2WorkerNodeMgr;
class TVXDirectoryTreeElement;
class WorkerNodeTreeNavWidgetMgr;
namespace tavrixcore {
class NodeFileConnConf;
class SamplingSettings;
}  // namespace tavrixcore

// The page of one Cloud Worker's files, bound to the worker it was made for: browse the tree, preview in the
// background, and hand a file (load), a target path (save) or a path (select path) up as an Explore2Result.
// Its configuration must be a NodeFileConnConf; the page writes the selection into it, and each hand-over
// carries a copy of it. In load mode notebooks and other documents open in the worker's Jupyter Lab instead;
// scripts run on the worker; in save mode a file of the tree is replaced only after the user agrees.
class Exp2WnFileConnMgr : public Exp2FileLikeConnMgr {
 public:
  // Throws InvalidInputError without a worker.
  Exp2WnFileConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                    NodePtr node = nullptr);
  ~Exp2WnFileConnMgr() override;

  // The worker is fixed: nothing to do.
  void on_display() override {}
  void on_new_folder() override;
  void on_nav_tree_item_delete_request() override;
  // The folder of the tree's selection (a file's own folder) while the key line shows it; else the line's key.
  std::optional<QString> get_selected_folder() override;
  // Runs the selected script on the worker, as the user chooses with or without sudo.
  void on_run_script();

  std::shared_ptr<tavrixcore::NodeFileConnConf> preview_conn_conf;
  AppState* session_state = nullptr;
  std::unique_ptr<Exp2WorkerNodeMgr> wn_mgr;
  std::unique_ptr<WorkerNodeTreeNavWidgetMgr> tree_nav_widget_mgr;
  std::unique_ptr<Exp2CloudPreviewWidgetMgr> preview_widget_mgr;

 protected:
  friend class TestExp2WnFilePage;

  // Builds the panel, then the worker row (fixed to the page's worker), the tree (listing starts) and the
  // other sub-managers, and wires them.
  void create_widgets() override;
  void create_conn_widget() override;
  void _un_register_events() override;
  TreeNavWidgetMgr* _tree_mgr() const override;
  Exp2PreviewWidgetMgr* _preview_mgr() const override;
  // The worker's home folder.
  QString _default_key() const override;

  std::shared_ptr<tavrixcore::NodeFileConnConf> _node_conn_conf() const;
  void _update_conn_conf(const QString& key) override;
  QString _create_default_selected_path(const TVXDirectoryTreeElement& element) const;
  static QString _default_selected_path(const QString& key, bool is_folder, const std::optional<QString>& file_name);
  void _on_nav_element_selected(const ElementPtr& element) override;
  void _on_nav_element_double_clicked(const ElementPtr& element) override;

  static bool _preview_allowed_for(const TVXDirectoryTreeElement& element);
  void _on_ok() override;
  // Hands the typed or selected path over as the file to write.
  void _save_to(const QString& path);

  // ".sh" of "a/setup.sh"; none for a name without one or a hidden file named like one (".sh").
  static QString _script_extension(const QString& path);
  static bool _can_be_opened_with_notebook(const std::optional<QString>& path);
  // The address below the worker's Jupyter Lab of a worker path: relative to the worker's home (and, for a
  // local container, to local_home), each segment percent-encoded.
  static QString _notebook_url_suffix(const QString& path, bool local_container, const QString& local_home,
                                      bool windows);
  void _on_open_node_file_with_notebook(const QString& path);

 private:
  // The element last selected, to know whether OK names a file of the tree.
  ElementPtr _selected_element;
};
