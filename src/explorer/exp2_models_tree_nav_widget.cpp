#include "explorer/exp2_models_tree_nav_widget.h"

#include <QItemSelectionModel>

#include "models/model_location_tree_model.h"
#include "models/model_location_tree_node.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_tree_view_nav.h"

namespace {

ModelLocationTreeElement::Ptr element_at(const QModelIndex& index) {
  if (!index.isValid() || !qobject_cast<const ModelLocationTreeModel*>(index.model())) return nullptr;
  auto* node = dynamic_cast<ModelLocationTreeNode*>(TreeModel::get_node(index));
  return node ? node->element_ptr() : nullptr;
}

}  // namespace

void Exp2ModelsTreeNavWidgetEvents::connect_load_elements(
    const std::function<void(const QString&, const QString&)>& handler) {
  connect(this, &Exp2ModelsTreeNavWidgetEvents::_on_load_elements, this, handler);
}

QMetaObject::Connection Exp2ModelsTreeNavWidgetEvents::connect_nav_element_selected(const ElementHandler& handler) {
  return connect(this, &Exp2ModelsTreeNavWidgetEvents::_on_nav_element_selected, this, handler);
}

QMetaObject::Connection Exp2ModelsTreeNavWidgetEvents::connect_nav_element_double_clicked(
    const ElementHandler& handler) {
  return connect(this, &Exp2ModelsTreeNavWidgetEvents::_on_nav_element_double_clicked, this, handler);
}

void Exp2ModelsTreeNavWidgetEvents::disconnect_handler(QMetaObject::Connection& connection) {
  if (connection) QObject::disconnect(connection);
  connection = {};
}

Exp2ModelsTreeNavWidget::Exp2ModelsTreeNavWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_TreeViewNavForm) {
  ui->setupUi(this);
  _create_tree_view();
  _create_event_handlers();
  events = std::make_unique<Exp2ModelsTreeNavWidgetEvents>();
}

Exp2ModelsTreeNavWidget::~Exp2ModelsTreeNavWidget() = default;

void Exp2ModelsTreeNavWidget::_create_tree_view() {
  navigate_tree_view = new TVXTreeView(this);
  navigate_tree_view->setAutoScroll(false);
  navigate_tree_view->setObjectName(QStringLiteral("navigate_tree_view"));
  navigate_tree_view->setHeaderHidden(false);
  ui->exp2_tree_view_nav_widget_vl->addWidget(navigate_tree_view);
}

void Exp2ModelsTreeNavWidget::_create_event_handlers() {
  connect(navigate_tree_view, &QTreeView::expanded, this, &Exp2ModelsTreeNavWidget::_on_tree_view_expand);
  connect(navigate_tree_view, &QTreeView::doubleClicked, this,
          &Exp2ModelsTreeNavWidget::_on_tree_view_item_double_click);
}

ModelLocationTreeModel* Exp2ModelsTreeNavWidget::model() const {
  return qobject_cast<ModelLocationTreeModel*>(navigate_tree_view->model());
}

void Exp2ModelsTreeNavWidget::bind_models_tree(const QList<ModelLocationTreeElement::Ptr>& elements,
                                               const std::optional<QString>& parent_element_uuid) {
  if (!parent_element_uuid || parent_element_uuid->isEmpty()) {
    QAbstractItemModel* old = navigate_tree_view->model();
    auto* m = new ModelLocationTreeModel(navigate_tree_view, elements);
    navigate_tree_view->setModel(m);
    // The selection model is new with every model: follow its current item.
    connect(navigate_tree_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { _on_current_changed(current); });
    if (old && old->parent() == navigate_tree_view) old->deleteLater();
    return;
  }
  logger->debug(QStringLiteral("Starting to bind elements with uuid: ") + *parent_element_uuid);
  ModelLocationTreeModel* m = model();
  const std::optional<QModelIndex> index = m ? m->find_by_uuid(*parent_element_uuid) : std::nullopt;
  const ModelLocationTreeElement::Ptr parent = index ? element_at(*index) : nullptr;
  if (!parent)
    throw tavrixcore::InvalidInputError(QStringLiteral("No element %1 in the model tree").arg(*parent_element_uuid));
  if (parent->has_load_element())
    parent->sub_elements = elements;
  else
    parent->sub_elements += elements;
  m->refresh_children(*index, parent->sub_elements);
}

ModelLocationTreeElement::Ptr Exp2ModelsTreeNavWidget::get_selected_element() const {
  return element_at(navigate_tree_view->currentIndex());
}

void Exp2ModelsTreeNavWidget::_on_current_changed(const QModelIndex& index) {
  const ModelLocationTreeElement::Ptr element = element_at(index);
  if (element && !element->disabled) events->on_nav_element_selected(element);
}

void Exp2ModelsTreeNavWidget::_on_tree_view_item_double_click(const QModelIndex& index) {
  const ModelLocationTreeElement::Ptr element = element_at(index);
  if (element && !element->disabled) events->on_nav_element_double_clicked(element);
}

void Exp2ModelsTreeNavWidget::_on_tree_view_expand(const QModelIndex& index) {
  const ModelLocationTreeElement::Ptr element = element_at(index);
  if (element && element->needs_load() && element->model_prefix)
    _load_elements(element->model_prefix->key, element->uuid);
}

void Exp2ModelsTreeNavWidget::_load_elements(const QString& model_prefix_key, const QString& element_uuid) {
  events->on_load_elements(model_prefix_key, element_uuid);
}
