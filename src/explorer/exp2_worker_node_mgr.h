#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/explore2_task.h"

class CloudAppManager;
class Exp2WorkerNodeWidget;
class Notifier;
namespace tavrixcore {
class CloudNode;
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

// Drives a page's Cloud Worker chooser: shows the connection's icon and description, fills the chooser from the
// Cloud Worker manager's list for the page's region (again at each change), starts a launch on Kubernetes and
// local-container regions when no suitable worker is active, and turns "Start New Worker" and "Reload Workers"
// into a launch and a refresh. Connects its handlers at construction; the destructor disconnects them.
class Exp2WorkerNodeMgr {
 public:
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  inline static const QString RELOAD_MSG = QStringLiteral(
      "Reloading current Cloud Workers, please wait a few seconds and select the new Active Cloud Worker.");

  // Needs the Cloud Worker manager (throws "Cloud App manager is None" before it exists). node_uuid: the one
  // worker the page is bound to.
  Exp2WorkerNodeMgr(Exp2WorkerNodeWidget* wn_widget, RegionPtr region, DefinedConnectionPtr conn,
                    const Explore2Task& explore2_task, const std::optional<QString>& node_uuid = {});
  ~Exp2WorkerNodeMgr();
  Exp2WorkerNodeMgr(const Exp2WorkerNodeMgr&) = delete;
  Exp2WorkerNodeMgr& operator=(const Exp2WorkerNodeMgr&) = delete;

  // Fixes the chooser to node_uuid when set, then loads the workers.
  void initialize();
  // Each time the page is shown: the automatic launch when it is needed.
  void on_display();
  NodePtr get_current_node() const;
  void un_register_events();
  // The connection kind's icon (32 by 32) and the connection's description in the chooser's header row.
  void set_header_icon_desc();

  QPointer<Exp2WorkerNodeWidget> wn_widget;
  RegionPtr region;
  DefinedConnectionPtr conn;
  Explore2Task explore2_task;
  std::optional<QString> node_uuid;
  QPointer<CloudAppManager> cloud_node_mgr;
  Notifier* notifier = nullptr;
  // The region's workers as last loaded; none before the first load.
  std::optional<QList<NodePtr>> node_list;

 private:
  void _register_events();
  void _load_cloud_nodes();
  void _launch_new_if_needed();
  // An active worker in node_list; on a Kubernetes region for an extension kind its name must hold the
  // extension name (any letter case).
  bool _has_active_and_correct_node() const;
  bool _requires_auto_launch() const;
  bool _is_extension_kind() const;
  QString _extension_name() const;
  void _on_cloud_nodes_changed();
  void _on_launch_new_requested();
  void _on_reload_worker_node_requested();

  bool _auto_launch_node_allowed = false;
  QMetaObject::Connection _cloud_nodes_changed_connection;
  QMetaObject::Connection _launch_new_requested_connection;
  QMetaObject::Connection _reload_worker_node_requested_connection;
};
