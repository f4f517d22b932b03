/*
 * Builds the workflows page in stages: the manager's constructor settles the region and the
 * lister, create_conn_widget() makes the panel with its navigation part, and create_widgets()
 * attaches the tree's manager, which fills the tree. The panel and navigation accessors cast
 * without a check, so they hold only while the create methods here supply those exact types.
 */
#include "explorer/exp2_workflows_conn_mgr.h"

#include "explorer/exp2_worker_node_widget.h"
#include "explorer/exp2_workflows_tree_nav_widget.h"
#include "explorer/workflows_tree_nav_widget_mgr.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_workflow_nav.h"

using namespace tavrixcore;

Exp2WorkflowsConnNavWidget::Exp2WorkflowsConnNavWidget(QWidget* parent, const Explore2Task& explore2_task_in)
    : Exp2ConnNavBaseWidget(parent, explore2_task_in), ui(new Ui_WorkflowNavForm) {
  ui->setupUi(this);
  _register_events();
  tree_nav_widget = new Exp2WorkflowsTreeNavWidget(this);
  ui->explorer_workflows_nav_vl->addWidget(tree_nav_widget);
}

Exp2WorkflowsConnNavWidget::~Exp2WorkflowsConnNavWidget() = default;

Exp2WorkflowsConnWidget::Exp2WorkflowsConnWidget(QWidget* parent, const Explore2Task& explore2_task_in)
    : Exp2ConnBaseWidget(parent, explore2_task_in) {}

Exp2WorkflowsConnNavWidget* Exp2WorkflowsConnWidget::workflows_nav_widget() const {
  return static_cast<Exp2WorkflowsConnNavWidget*>(navigation_widget);
}

void Exp2WorkflowsConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2WorkflowsConnNavWidget(parent, explore2_task);
}

void Exp2WorkflowsConnWidget::create_widgets() {
  // The base step comes first because wn_widget must exist before it can be hidden.
  Exp2ConnBaseWidget::create_widgets();
  // The workflow service is reached through the region, not through a worker.
  wn_widget->hide();
}

Exp2WorkflowsConnMgr::Exp2WorkflowsConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                           QWidget* conn_holder_widget_in, std::shared_ptr<WorkflowDagLister> lister)
    : Exp2ConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in) {
  exp2_tree_type = Exp2Tree::WORKFLOW;
  // Gives null for a missing connection, a missing region or a region of another kind. That is
  // accepted only when the caller brings its own lister, which then stands in for the region's
  // service.
  k8s_region = conn ? std::dynamic_pointer_cast<K8sRegion>(conn->region) : nullptr;
  if (!k8s_region && !lister)
    throw InvalidInputError(QStringLiteral("The workflows connection needs a Kubernetes-hosted region, not: %1")
                                .arg(conn && conn->region ? conn->region->to_string() : QStringLiteral("None")));
  // Overwrites the base's region, so a page built on a lister alone may run with a null one.
  region = k8s_region;
  _lister = std::move(lister);
}

Exp2WorkflowsConnMgr::~Exp2WorkflowsConnMgr() = default;

void Exp2WorkflowsConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2WorkflowsConnWidget>(conn_holder_widget.data(), explore2_task);
}

void Exp2WorkflowsConnMgr::create_widgets() {
  // The panel has to exist before the next statement, which reaches through it to the tree widget.
  Exp2ConnMgr::create_widgets();
  // The lister is moved out, so _lister is null from here on and a second call would pass none.
  tree_nav_widget_mgr = std::make_unique<WorkflowsTreeNavWidgetMgr>(
      workflows_widget()->workflows_nav_widget()->tree_nav_widget, k8s_region, explore2_task, std::move(_lister));
  _register_events();
  tree_nav_widget_mgr->initialize();
}

Exp2WorkflowsConnWidget* Exp2WorkflowsConnMgr::workflows_widget() const {
  return static_cast<Exp2WorkflowsConnWidget*>(conn_widget.data());
}

// Valid only after create_widgets(), since the tree's manager does not exist earlier.
void Exp2WorkflowsConnMgr::refresh() { tree_nav_widget_mgr->refresh(); }
