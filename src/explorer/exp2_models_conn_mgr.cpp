/*
 * Runs the page on which a model or a model prefix is picked from a region's tree. Selecting a
 * model loads its details into the pane below the tree. OK and a double click both pass the
 * element through _refusal and then _complete, which stores an Explore2ModelResult and signals
 * that the page is done; in load tasks both do nothing. create_widgets has a fixed order: the
 * panel first, then the managers that drive its parts, then the event handlers, and last the
 * listing of the tree.
 */
#include "explorer/exp2_models_conn_mgr.h"

#include <QSplitter>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_events.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_model_preview_widget.h"
#include "explorer/exp2_models_tree_nav_widget.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "explorer/models_tree_nav_widget_mgr.h"
#include "foundation/explore2_model_result.h"
#include "foundation/msg_box.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_model_nav.h"

using namespace tavrixcore;

Exp2ModelsConnNavWidget::Exp2ModelsConnNavWidget(QWidget* parent, const Explore2Task& explore2_task_in)
    : Exp2ConnNavBaseWidget(parent, explore2_task_in), ui(new Ui_ModelNavForm) {
  ui->setupUi(this);
  tree_nav_widget = new Exp2ModelsTreeNavWidget(this);
  ui->explorer_models_nav_vl->addWidget(tree_nav_widget);
}

Exp2ModelsConnNavWidget::~Exp2ModelsConnNavWidget() = default;

Exp2ModelsConnWidget::Exp2ModelsConnWidget(QWidget* parent, const Explore2Task& explore2_task_in)
    : Exp2ConnBaseWidget(parent, explore2_task_in) {}

// The cast is unchecked and relies on create_navigation_widgets, which puts exactly this type into
// navigation_widget.
Exp2ModelsConnNavWidget* Exp2ModelsConnWidget::models_nav_widget() const {
  return static_cast<Exp2ModelsConnNavWidget*>(navigation_widget);
}

void Exp2ModelsConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2ModelsConnNavWidget(parent, explore2_task);
}

void Exp2ModelsConnWidget::create_widgets() {
  Exp2ConnBaseWidget::create_widgets();
  wn_widget->hide();
  // The model details take the generic preview's place below the tree.
  delete preview_widget;
  // Cleared so that a null check elsewhere does not meet a pointer to the deleted widget.
  preview_widget = nullptr;
  // A widget created with the splitter as its parent is added at its end, so the details land
  // after the tree.
  model_preview_widget = new Exp2ModelPreviewWidget(conn_splitter);
  // QSplitter scales the sizes to the space it has, so two equal values mean equal shares.
  conn_splitter->setSizes({large_height, large_height});
}

Exp2ModelsConnMgr::Exp2ModelsConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                     QWidget* conn_holder_widget_in, std::shared_ptr<ModelRegistryLister> lister)
    : Exp2ConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in) {
  exp2_tree_type = Exp2Tree::MODEL;
  // Null without a connection, and also when its region is of another kind. The check below
  // accepts that only if a lister was passed in.
  k8s_region = conn ? std::dynamic_pointer_cast<K8sRegion>(conn->region) : nullptr;
  if (!k8s_region && !lister)
    throw InvalidInputError(QStringLiteral("The models connection needs a Kubernetes-hosted region, not: %1")
                                .arg(conn && conn->region ? conn->region->to_string() : QStringLiteral("None")));
  region = k8s_region;
  _lister = std::move(lister);
}

void Exp2ModelsConnMgr::create_widgets() {
  Exp2ConnMgr::create_widgets();
  Exp2ModelsConnWidget* w = models_widget();
  // The lister is moved out here, so this page can hand it to a tree manager only once.
  tree_nav_widget_mgr = std::make_unique<ModelsTreeNavWidgetMgr>(w->models_nav_widget()->tree_nav_widget, k8s_region,
                                                                 explore2_task, std::move(_lister));
  action_buttons_widget_mgr = std::make_unique<Exp2ActionButtonsWidgetMgr>(w->action_buttons_widget, explore2_task);
  preview_widget_mgr =
      std::make_unique<Exp2ModelPreviewWidgetMgr>(w->model_preview_widget, explore2_task.select_model_versions_allowed);
  // Handlers are connected before the tree is listed, so a selection made during initialize
  // already reaches them.
  _register_events();
  tree_nav_widget_mgr->initialize();
}

Exp2ModelsConnMgr::~Exp2ModelsConnMgr() {
  // The panel may outlive the page for a moment (deleted later): its events reach no manager of this page.
  if (Exp2ModelsConnWidget* w = models_widget()) {
    // The null arguments act as wildcards and drop every connection of this events object, not
    // just the ones this page made.
    QObject::disconnect(w->models_nav_widget()->tree_nav_widget->events.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(w->model_preview_widget->events.get(), nullptr, nullptr, nullptr);
  }
}

void Exp2ModelsConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2ModelsConnWidget>(conn_holder_widget.data(), explore2_task);
}

// Gives null once the panel is gone, which the destructor tests for; the other callers need a live
// panel.
Exp2ModelsConnWidget* Exp2ModelsConnMgr::models_widget() const {
  return static_cast<Exp2ModelsConnWidget*>(conn_widget.data());
}

void Exp2ModelsConnMgr::refresh() { tree_nav_widget_mgr->refresh(); }

void Exp2ModelsConnMgr::_register_events() {
  Exp2ModelsConnWidget* w = models_widget();
  auto* tree_events = w->models_nav_widget()->tree_nav_widget->events.get();
  auto* buttons_events = w->action_buttons_widget->events.get();
  _connections = {
      tree_events->connect_nav_element_selected([this](const auto& e) { _on_nav_element_selected(e); }),
      tree_events->connect_nav_element_double_clicked([this](const auto& e) { _on_nav_element_double_clicked(e); }),
      buttons_events->connect_ok(w, [this] { _on_ok(); }),
      buttons_events->connect_cancel(w, [this] { _on_cancel(); }),
  };
}

// Registering overwrites the stored connections, so call this before registering again; otherwise
// the old handlers stay connected and run a second time.
void Exp2ModelsConnMgr::_un_register_events() {
  for (const auto& c : std::as_const(_connections)) QObject::disconnect(c);
  _connections.clear();
}

void Exp2ModelsConnMgr::_on_nav_element_selected(const ModelLocationTreeElement::Ptr& element) {
  action_buttons_widget_mgr->show();
  if (element && element->is_model()) {
    // The old details stay greyed out until display enables the pane with the new ones. No version
    // is passed on, so a newly selected model starts at Default.
    preview_widget_mgr->disable();
    preview_widget_mgr->start_preview(k8s_region, element->model_meta);
  } else {
    preview_widget_mgr->hide();
  }
}

// An empty text means the element is acceptable. A prefix passes when a model path is wanted but
// is refused when a model is wanted. A null element counts as neither kind, yet it passes if the
// task asks for neither, so callers must still check for null.
QString Exp2ModelsConnMgr::_refusal(const ModelLocationTreeElement::Ptr& element) const {
  const bool is_prefix = element && element->is_model_prefix();
  const bool is_model = element && element->is_model();
  if (explore2_task.select_model_path() && !is_prefix && !is_model) return SELECT_MODEL_OR_PREFIX_MSG;
  if (explore2_task.select_model() && !is_model) return SELECT_MODEL_MSG;
  return {};
}

// The element must not be null. One that is neither a prefix nor a model returns false, with no
// result stored and nothing signalled.
bool Exp2ModelsConnMgr::_complete(const ModelLocationTreeElement::Ptr& element) {
  if (element->is_model_prefix()) {
    explore2_result = std::make_shared<Explore2ModelResult>(k8s_region, element->model_prefix);
  } else if (element->is_model()) {
    // The pane follows the current item, so its version is this model's.
    const bool same_model = preview_widget_mgr->current_model_meta == element->model_meta;
    // The chosen version goes along only if the pane's model is the very same object as the
    // element's; otherwise, or with Default chosen, the result gets a null version.
    const auto& v = preview_widget_mgr->current_version_info;
    explore2_result = std::make_shared<Explore2ModelResult>(
        k8s_region, nullptr, element->model_meta, same_model && v ? std::make_shared<ModelVersionInfo>(*v) : nullptr);
  } else {
    return false;
  }
  // Signalled after explore2_result is set, so that listeners find the result in place.
  events->on_connection_ok(this);
  return true;
}

void Exp2ModelsConnMgr::_on_nav_element_double_clicked(const ModelLocationTreeElement::Ptr& element) {
  if (explore2_task.load() || !element) return;
  const QString refused = _refusal(element);
  if (!refused.isEmpty()) {
    alert_box->error(refused, {}, {}, std::nullopt, false, true);
    return;
  }
  _complete(element);
}

void Exp2ModelsConnMgr::_on_ok() {
  if (explore2_task.load()) return;
  // Asks the tree for its selection at this moment instead of relying on the last selection event.
  const ModelLocationTreeElement::Ptr element =
      models_widget()->models_nav_widget()->tree_nav_widget->get_selected_element();
  const QString refused = _refusal(element);
  if (!refused.isEmpty()) {
    alert_box->error(refused, {}, {}, std::nullopt, false, true);
    return;
  }
  if (element) _complete(element);
}

void Exp2ModelsConnMgr::_on_cancel() { events->on_connection_cancel(this); }
