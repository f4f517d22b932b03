#pragma once

#include <QList>
#include <memory>

#include "explorer/exp2_defined_connection_conn_tree_element_converter.h"
#include "foundation/exp2_defined_connection_group.h"
#include "foundation/explore2_task.h"

class Exp2ConnTreeWidget;
namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
class Logger;
}  // namespace tavrixcore

// Fills the connection tree from the explorer's connection groups: which connections the task allows, and
// which region branches offer "New Worker". Every show rebuilds the whole tree.
class Exp2ConnTreeWidgetMgr {
 public:
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  Exp2ConnTreeWidgetMgr(Exp2ConnTreeWidget* conn_tree_widget, const Explore2Task& explore2_task);

  // Binds once, after every group was converted: a failure while converting leaves the tree as it was.
  void show(const QList<Exp2DefinedConnectionGroup>& conn_groups);
  std::shared_ptr<tavrixcore::CloudRegion> current_region() const;

  Exp2ConnTreeWidget* conn_tree_widget = nullptr;
  tavrixcore::Logger* logger = nullptr;
  Exp2DefinedConnectionConnTreeElementConverter converter;
  Explore2Task explore2_task;

 private:
  QList<DefinedConnectionPtr> _get_filtered_conn_list(const Exp2DefinedConnectionGroup& conn_group) const;
  bool _allow_showing_launch_element(const Exp2DefinedConnectionGroup& conn_group) const;
};
