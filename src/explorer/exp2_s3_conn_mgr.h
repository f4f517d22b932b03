#pragma once

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_file_like_conn_mgr.h"

class CloudTreeNavWidgetMgr;
class Exp2CloudPreviewWidgetMgr;
class Exp2S3ConnWidget;
class Exp2WorkerNodeMgr;
class TVXDirectoryTreeElement;
namespace tavrixcore {
class S3ConnConf;
class SamplingSettings;
}  // namespace tavrixcore

// The page of an S3-compatible bucket. Everything goes through the Cloud Worker chosen in the page's worker
// selector: until one is chosen the page has no sub-managers and shows "Loading..."; each change to another
// worker rebuilds the client manager and the sub-managers. The chosen key is handed over on a copy of the
// configuration, so a later selection never changes an earlier result.
class Exp2S3ConnMgr : public Exp2FileLikeConnMgr {
 public:
  Exp2S3ConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                NodePtr node = nullptr);
  ~Exp2S3ConnMgr() override;

  inline static const QString DELETE_REFUSED_MSG = QStringLiteral("Can not delete for s3 connections.");

  // Whether a tree element may be previewed: a loaded folder with children, or a data file by its suffix.
  static bool _preview_allowed_for(const TVXDirectoryTreeElement& element);
  // The key proposed for an element: a folder's key with the default file name, a file's key with its
  // extension.
  static QString default_selected_path(const TVXDirectoryTreeElement& element,
                                       const std::optional<QString>& default_file_name);

  void on_display() override;
  void refresh() override;
  void on_new_folder() override;
  // Objects of an S3 page are never deleted: the user is told so.
  void on_nav_tree_item_delete_request() override;

  Exp2S3ConnWidget* s3_conn_widget() const;

  std::shared_ptr<tavrixcore::S3ConnConf> s3_conn_conf;
  std::shared_ptr<tavrixcore::S3ConnConf> preview_conn_conf;
  std::unique_ptr<CloudTreeNavWidgetMgr> tree_nav_widget_mgr;
  std::unique_ptr<Exp2CloudPreviewWidgetMgr> preview_widget_mgr;
  std::unique_ptr<Exp2WorkerNodeMgr> wn_mgr;

  // Handlers of the panel's and sub-managers' signals.
  void _on_worker_node_changed();
  void _on_nav_element_selected(const ElementPtr& element) override;
  void _on_nav_element_double_clicked(const ElementPtr& element) override;
  using Exp2FileLikeConnMgr::_on_preview_ready;
  void _on_ok() override;
  using Exp2FileLikeConnMgr::_on_cancel;

 protected:
  void create_widgets() override;
  void create_conn_widget() override;
  void _un_register_events() override;
  TreeNavWidgetMgr* _tree_mgr() const override;
  Exp2PreviewWidgetMgr* _preview_mgr() const override;
  // "": no key without a worker or with an empty line.
  QString _default_key() const override;

 private:
  void _create_managers();
  void _register_events();
  // Disconnects the page's own handlers; the worker selector manager keeps its subscriptions.
  void _un_register_page_events();
  void _update_conn_conf(const QString& key) override;
  QString _create_default_selected_path(const TVXDirectoryTreeElement& element) const;

  QMetaObject::Connection _worker_node_changed_connection;
};
