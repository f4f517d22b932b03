#pragma once

#include <QList>
#include <memory>
#include <utility>

#include "foundation/explore2_task.h"
#include "models/workflow_tree_element.h"
#include "tavrixcore/core_def/op_result.h"

class Exp2WorkflowsTreeNavWidget;
namespace tavrixcore {
class K8sRegion;
struct AirflowDag;
}  // namespace tavrixcore

// One "DAGs" folder holding one row per DAG, in the order given (nothing sorted, merged or dropped).
class AirflowDagTreeElementConverter {
 public:
  static QList<WorkflowTreeElement::Ptr> convert(const QList<tavrixcore::AirflowDag>& dag_list);
};

// The DAG listing the tree needs; tests put fakes in its place.
class WorkflowDagLister {
 public:
  virtual ~WorkflowDagLister() = default;
  virtual std::pair<QList<tavrixcore::AirflowDag>, tavrixcore::OPResult> get_dags() = 0;
  // Over the region's workflow service client.
  static std::shared_ptr<WorkflowDagLister> for_region(const std::shared_ptr<tavrixcore::K8sRegion>& region);
};

// Fills a DAG tree from the region's workflow service at initialize/refresh. The listing runs on the
// user-interface thread, bounded by the client's time-out; a failure (an error thrown included) is shown and
// leaves the tree as it was.
class WorkflowsTreeNavWidgetMgr {
 public:
  WorkflowsTreeNavWidgetMgr(Exp2WorkflowsTreeNavWidget* workflows_tree_nav_widget,
                            const std::shared_ptr<tavrixcore::K8sRegion>& region, const Explore2Task& explore2_task,
                            std::shared_ptr<WorkflowDagLister> lister = nullptr);

  void initialize();
  void refresh() { initialize(); }

  Exp2WorkflowsTreeNavWidget* workflows_tree_nav_widget;
  Explore2Task explore2_task;
  AirflowDagTreeElementConverter airflow_dag_tree_element_converter;

 private:
  std::shared_ptr<WorkflowDagLister> _lister;
};
