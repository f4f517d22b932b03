#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/tree_nav_widget_mgr.h"

class CloudAppManager;
class Notifier;
class TVXThread;
namespace tavrixcore {
class WebsClientManager;
}

// The tree of a source reached through a Cloud Worker, listed one folder level at a time in background jobs.
// Every request reads the client manager's worker anew; with none chosen nothing is sent.
class ApiBasedTreeNavWidgetMgr : public TreeNavWidgetMgr {
 public:
  inline static const QString READING_MSG = QStringLiteral("Reading files list from Cloud Worker");
  inline static const QString READ_FAILED_MSG =
      QStringLiteral("Could not read tree elements. Please check the app log for more info if the problem persists.");
  inline static const QString CREATE_FAILED_MSG =
      QStringLiteral("Could not create new folder. Please view application logs for more info");
  inline static const QString DELETE_FAILED_MSG =
      QStringLiteral("Could not delete item. Please view logs for more info");
  inline static const QString NO_CLIENT_INTRO = QStringLiteral("Could not reach the Cloud Worker: ");
  inline static const QString NO_WORKER_MSG = QStringLiteral("No Cloud Worker is selected");
  inline static const QString MORE_ENTRIES_MSG = QStringLiteral("More entries exist: only the first 1000 are shown");

  ~ApiBasedTreeNavWidgetMgr() override;

  void refresh() override;

  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  Notifier* notifier = nullptr;
  QPointer<CloudAppManager> cloud_node_mgr;

 protected:
  // Needs the Cloud Worker manager (throws before it exists). Lists nothing: a concrete manager calls
  // _initialize() at the end of its constructor, once its own prefix rule is in place.
  ApiBasedTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget,
                           std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr);

  virtual bool _delete_key_allowed() const { return true; }
  void _initialize();
  void _register_widget_events() override;
  void _create_new_folder(const QString& path, const QString& root_path,
                          const std::optional<QString>& root_element_uuid = std::nullopt) override;
  void _on_delete_accepted(const QString& key, bool is_folder) override;

 private:
  friend class TestExp2TreeNav;

  bool _has_worker() const;
  void _on_load_elements(const QString& prefix, const QString& element_uuid);
  void _start_get_tree_view_elements_thread(const QString& prefix = {},
                                            const std::optional<QString>& element_uuid = std::nullopt);
  void _on_api_get_tree_view_elements(TVXThread* get_nav_tree_elements_thread);
  void _start_create_new_folder_thread(const QString& path, const QString& root_path,
                                       const std::optional<QString>& root_element_uuid = std::nullopt);
  void _create_new_folder_thread_finished(TVXThread* create_folder_thread);
  void _start_delete_key_thread(const QString& key, bool is_folder);
  void _delete_key_thread_finished(TVXThread* delete_key_thread);
};

// A Cloud Worker's files.
class WorkerNodeTreeNavWidgetMgr : public ApiBasedTreeNavWidgetMgr {
 public:
  // Lists the worker's top level at once.
  WorkerNodeTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget,
                             std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr);

 protected:
  bool _delete_key_allowed() const override { return true; }
};

// Object storage read through a Cloud Worker; its top level is the connection's default prefix. Deleting is
// not offered here.
class CloudTreeNavWidgetMgr : public ApiBasedTreeNavWidgetMgr {
 public:
  // Lists the default prefix at once.
  CloudTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget,
                        std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr);

  // The S3 configuration's default prefix as stored; none for any other configuration.
  std::optional<QString> get_default_prefix() const override;

 protected:
  bool _delete_key_allowed() const override { return false; }
};
