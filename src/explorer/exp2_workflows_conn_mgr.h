#pragma once

#include <memory>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_nav_base_widget.h"

class Exp2WorkflowsTreeNavWidget;
class Ui_WorkflowNavForm;
class WorkflowDagLister;
class WorkflowsTreeNavWidgetMgr;
namespace tavrixcore {
class K8sRegion;
}

// The navigation part of the native workflows page: the DAG tree in the workflows form.
class Exp2WorkflowsConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2WorkflowsConnNavWidget(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2WorkflowsConnNavWidget() override;

  std::unique_ptr<Ui_WorkflowNavForm> ui;
  Exp2WorkflowsTreeNavWidget* tree_nav_widget = nullptr;

 private:
  void _register_events() {}
};

// The native workflows page's panel: the standard panel with the DAG tree and no worker selector.
class Exp2WorkflowsConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  Exp2WorkflowsConnNavWidget* workflows_nav_widget() const;

 protected:
  Exp2WorkflowsConnWidget(QWidget* parent, const Explore2Task& explore2_task);
  void create_widgets() override;
  void create_navigation_widgets(QWidget* parent) override;
};

// A workflow connection of a Kubernetes-hosted region shown natively: the DAGs of the region's workflow
// service, listed once while the page is built and again on refresh. It only shows: no OK or Cancel, no result.
// The explorer opens workflow connections as their service's web page; this page is built only directly.
class Exp2WorkflowsConnMgr : public Exp2ConnMgr {
 public:
  // lister: none for the region's workflow service client (tests pass a fake). Throws InvalidInputError for a
  // connection without a Kubernetes-hosted region.
  Exp2WorkflowsConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                       std::shared_ptr<WorkflowDagLister> lister = nullptr);
  ~Exp2WorkflowsConnMgr() override;

  void on_display() override {}
  void refresh() override;

  Exp2WorkflowsConnWidget* workflows_widget() const;

  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  std::unique_ptr<WorkflowsTreeNavWidgetMgr> tree_nav_widget_mgr;

 protected:
  void create_conn_widget() override;
  // The panel, then the tree's manager, which lists the DAGs at once.
  void create_widgets() override;
  void _un_register_events() override {}

 private:
  void _register_events() {}

  std::shared_ptr<WorkflowDagLister> _lister;
};
