#pragma once

#include <QList>
#include <memory>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_nav_base_widget.h"
#include "models/model_location_tree_element.h"

class Exp2ActionButtonsWidgetMgr;
class Exp2ModelPreviewWidget;
class Exp2ModelPreviewWidgetMgr;
class Exp2ModelsTreeNavWidget;
class ModelRegistryLister;
class ModelsTreeNavWidgetMgr;
class Ui_ModelNavForm;
namespace tavrixcore {
class K8sRegion;
}

// The navigation part of the models page: the model tree in the models form.
class Exp2ModelsConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2ModelsConnNavWidget(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2ModelsConnNavWidget() override;

  std::unique_ptr<Ui_ModelNavForm> ui;
  Exp2ModelsTreeNavWidget* tree_nav_widget = nullptr;
};

// The models page's panel: no worker selector; the model tree above the model details pane.
class Exp2ModelsConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  Exp2ModelsConnNavWidget* models_nav_widget() const;
  Exp2ModelPreviewWidget* model_preview_widget = nullptr;

 protected:
  Exp2ModelsConnWidget(QWidget* parent, const Explore2Task& explore2_task);
  void create_widgets() override;
  void create_navigation_widgets(QWidget* parent) override;
};

// The page of a Kubernetes-hosted region's model registry; it works without a Cloud Worker. In load mode it only
// browses; in the model choice modes OK or a double-click hands back an Explore2ModelResult with the version
// chosen in the details pane for that very model.
class Exp2ModelsConnMgr : public Exp2ConnMgr {
 public:
  // lister: none for the region's console client (tests pass a fake).
  Exp2ModelsConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                    std::shared_ptr<ModelRegistryLister> lister = nullptr);
  ~Exp2ModelsConnMgr() override;

  void on_display() override {}
  void refresh() override;

  Exp2ModelsConnWidget* models_widget() const;

  inline static const QString SELECT_MODEL_OR_PREFIX_MSG = QStringLiteral("You must select model or model prefix");
  inline static const QString SELECT_MODEL_MSG = QStringLiteral("You must select model");

  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  std::unique_ptr<ModelsTreeNavWidgetMgr> tree_nav_widget_mgr;
  std::unique_ptr<Exp2ActionButtonsWidgetMgr> action_buttons_widget_mgr;
  std::unique_ptr<Exp2ModelPreviewWidgetMgr> preview_widget_mgr;

 protected:
  void create_conn_widget() override;
  // The panel, then its managers; the prefix list is loaded last.
  void create_widgets() override;
  void _un_register_events() override;

 private:
  void _register_events();
  void _on_nav_element_selected(const ModelLocationTreeElement::Ptr& element);
  void _on_nav_element_double_clicked(const ModelLocationTreeElement::Ptr& element);
  void _on_ok();
  void _on_cancel();
  // Hands the element back; false (nothing done) for an element that is neither prefix nor model.
  bool _complete(const ModelLocationTreeElement::Ptr& element);
  // The refusal of an element the task cannot take ("" when it can).
  QString _refusal(const ModelLocationTreeElement::Ptr& element) const;

  QList<QMetaObject::Connection> _connections;
  std::shared_ptr<ModelRegistryLister> _lister;
};
