// The coordinator follows the Cloud Worker manager: vanished regions lose their groups, pages of stopped or
// vanished workers close, and the lists are read again.
#include <algorithm>

#include "cloud/cloud_app_manager.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

namespace {

QString mode_text(Explore2Mode mode) {
  switch (mode) {
    case Explore2Mode::LOAD:
      return QStringLiteral("Explore2Mode.LOAD");
    case Explore2Mode::SAVE:
      return QStringLiteral("Explore2Mode.SAVE");
    case Explore2Mode::SELECT_PATH:
      return QStringLiteral("Explore2Mode.SELECT_PATH");
    case Explore2Mode::SELECT_MODEL:
      return QStringLiteral("Explore2Mode.SELECT_MODEL");
    case Explore2Mode::SELECT_MODEL_PATH:
      return QStringLiteral("Explore2Mode.SELECT_MODEL_PATH");
  }
  return QString::number(int(mode));
}

}  // namespace

void Exp2WidgetMgr::_register_events() {
  _conn_tree_item_clicked_connection = explorer_widget->conn_tree_widget->events->connect_conn_tree_item_clicked(
      this, [this](const ExploreConnTreeElement::Ptr& element) { _on_conn_tree_item_clicked(element); });
  // Without a Cloud Worker manager there are no regions or workers to follow.
  if (!cloud_node_mgr) return;
  _cloud_nodes_changed_connection = cloud_node_mgr->events.connect_cloud_nodes_changed(
      this, [this](const RegionPtr& region) { _on_cloud_nodes_changed(region); });
  _regions_changed_connection = cloud_node_mgr->events.connect_regions_changed(this, [this] { _on_regions_changed(); });
}

void Exp2WidgetMgr::_un_register_events() {
  // The pane or the manager may already be gone when the host closes without delete_().
  if (explorer_widget && explorer_widget->conn_tree_widget)
    explorer_widget->conn_tree_widget->events->disconnect_conn_tree_item_clicked(_conn_tree_item_clicked_connection);
  else
    QObject::disconnect(_conn_tree_item_clicked_connection);
  QObject::disconnect(_cloud_nodes_changed_connection);
  QObject::disconnect(_regions_changed_connection);
  _conn_tree_item_clicked_connection = {};
  _cloud_nodes_changed_connection = {};
  _regions_changed_connection = {};
}

void Exp2WidgetMgr::_on_regions_changed() {
  if (!cloud_node_mgr) return;
  const QList<RegionPtr> region_list = cloud_node_mgr->get_region_list();
  for (const auto& group : get_conn_group_list()) {
    if (group->region->is_local()) continue;
    const QString key = group->region->hash_key();
    const bool still_there =
        std::any_of(region_list.begin(), region_list.end(), [&](const RegionPtr& r) { return r->hash_key() == key; });
    if (!still_there) _remove_conn_group(group->hash_key());
  }
  _refresh_connections_all();
}

void Exp2WidgetMgr::_on_cloud_nodes_changed(const RegionPtr& region) {
  logger().debug(QStringLiteral("Cloud Nodes changed on region: ") + region->name + QStringLiteral(" explore mode: ") +
                 mode_text(explore2_task.mode));
  _remove_conn_mgrs_if_node_is_about_to_stop(region);
  _refresh_connections(Exp2Tree::WN_FILE);
}

void Exp2WidgetMgr::_remove_conn_mgrs_if_node_is_about_to_stop(const RegionPtr& region) {
  if (!cloud_node_mgr) return;
  const QList<CloudAppManager::NodePtr> node_list = cloud_node_mgr->get_node_list(region);
  for (const auto& page : get_conn_mgr_list()) {
    if (page->region->hash_key() != region->hash_key()) continue;
    if (!page->node) continue;
    const auto found = std::find_if(node_list.begin(), node_list.end(),
                                    [&](const CloudAppManager::NodePtr& n) { return n->uuid() == page->node->uuid(); });
    if (found == node_list.end() || (*found)->is_inactive()) {
      logger().debug(QStringLiteral("Removing conn_mgr : ") + page->conn->name +
                     QStringLiteral(". Node is none or about to stop."));
      _remove_conn_mgr(page);
    }
  }
  _show_default_if_none_current();
}

void Exp2WidgetMgr::delete_connections_of_node(const NodePtr& node) {
  if (!node) return;
  for (const auto& page : get_conn_mgr_list())
    if (page->node && page->node->instance_id() == node->instance_id()) _remove_conn_mgr(page);
  _show_default_if_none_current();
}

// A worker's page that was shown has gone: the local files page takes its place, announced like any switch, so
// the tree and the host's commands never stay on a page that no longer exists.
void Exp2WidgetMgr::_show_default_if_none_current() {
  if (_deleted || !explorer_widget) return;
  try {
    _initialize_current_conn_mgr();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not show the local files page: ") + QString::fromUtf8(e.what()));
  }
}
