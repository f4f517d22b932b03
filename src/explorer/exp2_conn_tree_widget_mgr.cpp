/*
 * Turns connection groups into the root elements of the explorer tree. For each group it filters
 * the connections by the current task, decides on the launch element, and lets the converter build
 * the elements, which are then bound in one call.
 */
#include "explorer/exp2_conn_tree_widget_mgr.h"

#include "explorer/exp2_conn_tree_widget.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"

Exp2ConnTreeWidgetMgr::Exp2ConnTreeWidgetMgr(Exp2ConnTreeWidget* conn_tree_widget, const Explore2Task& explore2_task)
    : conn_tree_widget(conn_tree_widget),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      explore2_task(explore2_task) {}

void Exp2ConnTreeWidgetMgr::show(const QList<Exp2DefinedConnectionGroup>& conn_groups) {
  QList<ExploreConnTreeElement::Ptr> elements;
  for (const Exp2DefinedConnectionGroup& group : conn_groups) {
    elements += converter.convert(_get_filtered_conn_list(group), group.region, group.show_in_a_branch,
                                  _allow_showing_launch_element(group));
  }
  conn_tree_widget->bind_conn_tree(elements);
}

std::shared_ptr<tavrixcore::CloudRegion> Exp2ConnTreeWidgetMgr::current_region() const {
  return conn_tree_widget->current_region();
}

QList<Exp2ConnTreeWidgetMgr::DefinedConnectionPtr> Exp2ConnTreeWidgetMgr::_get_filtered_conn_list(
    const Exp2DefinedConnectionGroup& conn_group) const {
  QList<DefinedConnectionPtr> out;
  for (const DefinedConnectionPtr& conn : conn_group.conn_list()) {
    // A writing task hides connections without write permission before the task's own rule is
    // asked.
    if (explore2_task.can_write() && !conn->can_write) continue;
    if (explore2_task.conn_allowed(*conn)) out.append(conn);
  }
  return out;
}

bool Exp2ConnTreeWidgetMgr::_allow_showing_launch_element(const Exp2DefinedConnectionGroup& conn_group) const {
  if (!explore2_task.load()) return false;
  // For a local container region, one connection with is_worker_node set is enough to drop the
  // launch element. The full list is searched, so a worker that the filter hides still counts.
  if (conn_group.region && conn_group.region->is_local_container()) {
    for (const DefinedConnectionPtr& conn : conn_group.conn_list())
      if (conn->is_worker_node) return false;
  }
  return true;
}
