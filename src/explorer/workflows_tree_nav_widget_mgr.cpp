#include "explorer/workflows_tree_nav_widget_mgr.h"

#include <exception>

#include "explorer/exp2_workflows_tree_nav_widget.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_k8s/airflow_api_client.h"
#include "tavrixcore/api_k8s/airflow_dag.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

class AirflowDagLister : public WorkflowDagLister {
 public:
  explicit AirflowDagLister(const std::shared_ptr<K8sRegion>& region) : client(region) {}
  std::pair<QList<AirflowDag>, OPResult> get_dags() override { return client.get_dags(); }
  AirflowApiClient client;
};

}  // namespace

QList<WorkflowTreeElement::Ptr> AirflowDagTreeElementConverter::convert(const QList<AirflowDag>& dag_list) {
  QList<WorkflowTreeElement::Ptr> dags;
  for (const AirflowDag& dag : dag_list)
    dags << std::make_shared<WorkflowTreeElement>(dag.dag_id, dag.description, WorkflowTreeElementType::DAG);
  return {
      std::make_shared<WorkflowTreeElement>(QStringLiteral("DAGs"), QString(), WorkflowTreeElementType::FOLDER, dags)};
}

std::shared_ptr<WorkflowDagLister> WorkflowDagLister::for_region(const std::shared_ptr<K8sRegion>& region) {
  return std::make_shared<AirflowDagLister>(region);
}

WorkflowsTreeNavWidgetMgr::WorkflowsTreeNavWidgetMgr(Exp2WorkflowsTreeNavWidget* workflows_tree_nav_widget_in,
                                                     const std::shared_ptr<K8sRegion>& region,
                                                     const Explore2Task& explore2_task_in,
                                                     std::shared_ptr<WorkflowDagLister> lister)
    : workflows_tree_nav_widget(workflows_tree_nav_widget_in), explore2_task(explore2_task_in) {
  Q_ASSERT(region || lister);
  _lister = lister ? std::move(lister) : WorkflowDagLister::for_region(region);
}

void WorkflowsTreeNavWidgetMgr::initialize() {
  std::pair<QList<AirflowDag>, OPResult> listed;
  try {
    listed = _lister->get_dags();
  } catch (const std::exception&) {
    // A slot must not let it out: shown like a failed listing.
    listed.second = OPResult::fail(QStringLiteral("Could not list the workflows: ") + Err::current_exception_cause(),
                                   Err::current_exception_details());
  }
  auto& [dags, result] = listed;
  if (!result.success) {
    notifier_glbl().notify_op_result(&result);
    return;
  }
  workflows_tree_nav_widget->bind_workflows_tree(airflow_dag_tree_element_converter.convert(dags));
}
