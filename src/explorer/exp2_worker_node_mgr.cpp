/*
 * Keeps a worker chooser in step with the Cloud Worker manager's list for one region. Construction
 * connects the events and fills the header, initialize() does the first load, and each later
 * change of the workers runs through the same _load_cloud_nodes(), which replaces node_list and
 * refills the widget. The widget's launch and reload picks come back as events and go on to the
 * manager. on_display() judges the cached node_list, so it belongs after initialize(): before the
 * first load no worker counts as active.
 */
#include "explorer/exp2_worker_node_mgr.h"

#include <QLabel>
#include <QPixmap>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "ui_form_explorer_node.h"

using namespace tavrixcore;

Exp2WorkerNodeMgr::Exp2WorkerNodeMgr(Exp2WorkerNodeWidget* wn_widget_in, RegionPtr region_in,
                                     DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                     const std::optional<QString>& node_uuid_in)
    : wn_widget(wn_widget_in),
      region(std::move(region_in)),
      conn(std::move(conn_in)),
      explore2_task(explore2_task_in),
      node_uuid(node_uuid_in),
      cloud_node_mgr(CloudAppManagerFactory::get_singleton()),
      notifier(&notifier_glbl()) {
  // Decided once, here: assigning another region to the public field later does not change whether
  // launches start by themselves. A null region turns them off.
  _auto_launch_node_allowed = region && (region->is_k8s() || region->is_local_container());
  _register_events();
  set_header_icon_desc();
}

Exp2WorkerNodeMgr::~Exp2WorkerNodeMgr() { un_register_events(); }

// Both null checks come first, so _extension_name() may follow conn and conn_conf without checks
// of its own once this returns true.
bool Exp2WorkerNodeMgr::_is_extension_kind() const {
  return conn && conn->conn_conf && is_extension(conn->conn_conf->conn_type);
}

QString Exp2WorkerNodeMgr::_extension_name() const {
  return _is_extension_kind() ? extension_name(conn->conn_conf->conn_type) : QString();
}

void Exp2WorkerNodeMgr::_register_events() {
  if (cloud_node_mgr)
    _cloud_nodes_changed_connection = cloud_node_mgr->events.connect_cloud_nodes_changed(
        wn_widget, [this](const RegionPtr&) { _on_cloud_nodes_changed(); });
  if (wn_widget) {
    // The handlers capture a plain this, while the connection lives as long as the widget. A
    // widget that outlives this object would call into freed memory if the destructor did not
    // disconnect.
    _launch_new_requested_connection =
        wn_widget->events.connect_launch_new_requested(wn_widget, [this] { _on_launch_new_requested(); });
    _reload_worker_node_requested_connection = wn_widget->events.connect_reload_worker_node_requested(
        wn_widget, [this] { _on_reload_worker_node_requested(); });
  }
}

// May run more than once: the handles are emptied at the end, and the widget's disconnectors
// ignore an empty handle. The checks on the two guarded pointers cover a manager or widget that
// was destroyed first.
void Exp2WorkerNodeMgr::un_register_events() {
  if (cloud_node_mgr) cloud_node_mgr->events.disconnect_cloud_nodes_changed(_cloud_nodes_changed_connection);
  if (wn_widget) {
    wn_widget->events.disconnect_launch_new_requested(_launch_new_requested_connection);
    wn_widget->events.disconnect_reload_worker_node_requested(_reload_worker_node_requested_connection);
  }
  _cloud_nodes_changed_connection = {};
  _launch_new_requested_connection = {};
  _reload_worker_node_requested_connection = {};
}

void Exp2WorkerNodeMgr::set_header_icon_desc() {
  if (!wn_widget) return;
  wn_widget->ui->conn_description_label->setText(conn ? conn->friendly_desc() : QString());
  // Setting a text drops the picture a QLabel held, so a connection without conn_conf shows no
  // icon left from an earlier call.
  wn_widget->ui->conn_img_label->setText(QString());
  if (!conn || !conn->conn_conf) return;
  const QPixmap pixmap(TVXConnIcons::get_icon_path(conn->conn_conf->conn_type));
  // The picture is fitted inside 32 by 32 without distortion: one of 64 by 32 becomes 32 by 16.
  wn_widget->ui->conn_img_label->setPixmap(
      pixmap.scaled(32, 32, Qt::AspectRatioMode::KeepAspectRatio, Qt::TransformationMode::SmoothTransformation));
}

void Exp2WorkerNodeMgr::initialize() {
  // The fixed worker must be known before the load, because the refill chooses the current entry.
  // Set afterwards, it would lose to a first ready worker already selected, since a refill prefers
  // the current worker over the fixed one.
  if (wn_widget && node_uuid && !node_uuid->isEmpty()) wn_widget->set_constant_node(*node_uuid);
  _load_cloud_nodes();
}

void Exp2WorkerNodeMgr::on_display() { _launch_new_if_needed(); }

Exp2WorkerNodeMgr::NodePtr Exp2WorkerNodeMgr::get_current_node() const {
  return wn_widget ? wn_widget->get_current_node() : nullptr;
}

void Exp2WorkerNodeMgr::_load_cloud_nodes() {
  // With the manager gone, node_list and the chooser keep what the last load gave them.
  if (!cloud_node_mgr) return;
  node_list = cloud_node_mgr->get_node_list(region);
  // Only a Kubernetes region narrows the preselection to workers for the extension; elsewhere the
  // empty name lets the first ready worker be chosen.
  const QString extension = region && region->is_k8s() ? _extension_name() : QString();
  // A page destroyed before a late change reached it leaves nothing to fill.
  if (wn_widget) wn_widget->bind_nodes(*node_list, extension);
}

bool Exp2WorkerNodeMgr::_has_active_and_correct_node() const {
  if (!node_list || node_list->isEmpty()) return false;
  // On other regions an active worker of any name will do, even for an extension kind. On
  // Kubernetes, if the extension name were "spark", an active "Spark-2" would count and an active
  // "Worker-1" would not.
  const bool needs_extension = region && region->is_k8s() && _is_extension_kind();
  const QString extension = _extension_name();
  for (const NodePtr& node : *node_list) {
    // The test here is is_active(), not the ready() that decides which workers the chooser lists.
    if (!node || !node->is_active()) continue;
    if (!needs_extension) return true;
    if (node->name().contains(extension, Qt::CaseInsensitive)) return true;
  }
  return false;
}

bool Exp2WorkerNodeMgr::_requires_auto_launch() const {
  return _auto_launch_node_allowed && !_has_active_and_correct_node();
}

void Exp2WorkerNodeMgr::_launch_new_if_needed() {
  if (!_requires_auto_launch() || !cloud_node_mgr) return;
  const QString conn_name = conn && conn->conn_conf ? TVXConnNames::get_name(conn->conn_conf->conn_type) : QString();
  _load_cloud_nodes();
  // Extension kinds also hand their extension name to the launch dialog, on local-container
  // regions as well as on Kubernetes.
  if (_is_extension_kind()) {
    cloud_node_mgr->launch_with_dialog(
        region, QStringLiteral("You need to be online with ") + conn_name + QStringLiteral(" capability to connect"),
        _extension_name());
  } else {
    cloud_node_mgr->launch_with_dialog(region, QStringLiteral("You need to be online to connect to ") + conn_name);
  }
}

void Exp2WorkerNodeMgr::_on_cloud_nodes_changed() { _load_cloud_nodes(); }

void Exp2WorkerNodeMgr::_on_launch_new_requested() {
  if (cloud_node_mgr) cloud_node_mgr->launch_with_dialog(region);
}

// Nothing is refilled here: the chooser changes when the cloud-nodes-changed event arrives, which
// is why the status bar asks the user to wait.
void Exp2WorkerNodeMgr::_on_reload_worker_node_requested() {
  if (cloud_node_mgr) cloud_node_mgr->refresh_nodes_async(region);
  notifier->show_status_bar(RELOAD_MSG);
}
