/*
 * Shows workflow elements in a tree view whose model is replaced as a whole at each top-level
 * bind. bind_workflows_tree() swaps the model and fits the columns, and an expand fits them again.
 * The other view signals end in a log line.
 */
#include "explorer/exp2_workflows_tree_nav_widget.h"

#include "models/tvx_tree_view.h"
#include "models/workflow_tree_model.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_tree_view_nav.h"

Exp2WorkflowsTreeNavWidget::Exp2WorkflowsTreeNavWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_TreeViewNavForm) {
  ui->setupUi(this);
  // The view must exist before the handlers are connected, because they connect to its signals.
  _create_tree_view();
  _create_event_handlers();
  events = std::make_unique<Exp2WorkflowsTreeNavWidgetEvents>();
}

Exp2WorkflowsTreeNavWidget::~Exp2WorkflowsTreeNavWidget() = default;

void Exp2WorkflowsTreeNavWidget::_create_tree_view() {
  navigate_tree_view = new TVXTreeView(this);
  navigate_tree_view->setAutoScroll(false);
  navigate_tree_view->setObjectName(QStringLiteral("navigate_tree_view"));
  navigate_tree_view->setHeaderHidden(false);
  ui->exp2_tree_view_nav_widget_vl->addWidget(navigate_tree_view);
}

void Exp2WorkflowsTreeNavWidget::_create_event_handlers() {
  connect(navigate_tree_view, &QTreeView::expanded, this, &Exp2WorkflowsTreeNavWidget::_on_tree_view_expand);
  connect(navigate_tree_view, &QTreeView::clicked, this, &Exp2WorkflowsTreeNavWidget::_on_tree_view_item_click);
  connect(navigate_tree_view, &QTreeView::doubleClicked, this,
          &Exp2WorkflowsTreeNavWidget::_on_tree_view_item_double_click);
}

WorkflowTreeModel* Exp2WorkflowsTreeNavWidget::model() const {
  // Null until the first bind, as the view then has no model of this type.
  return qobject_cast<WorkflowTreeModel*>(navigate_tree_view->model());
}

void Exp2WorkflowsTreeNavWidget::bind_workflows_tree(const QList<WorkflowTreeElement::Ptr>& elements,
                                                     const std::optional<QString>& parent_element_uuid) {
  if (!parent_element_uuid || parent_element_uuid->isEmpty()) {
    // Fetched before setModel(), after which the view returns the new model.
    QAbstractItemModel* old = navigate_tree_view->model();
    navigate_tree_view->setModel(new WorkflowTreeModel(navigate_tree_view, elements));
    // setModel() does not delete the model it replaces, so each rebind would otherwise leave one
    // behind until the view dies. The parent check spares a model owned by something else, and
    // deleteLater() waits for the event loop, so code still using the old model higher up the call
    // stack is not cut off.
    if (old && old->parent() == navigate_tree_view) old->deleteLater();
  }
  _resize_columns_to_navigate_tree_view_contents();
}

void Exp2WorkflowsTreeNavWidget::_resize_columns_to_navigate_tree_view_contents() {
  navigate_tree_view->resizeColumnToContents(WorkflowTreeModel::COLUMN_INDEX_KEY);
  navigate_tree_view->resizeColumnToContents(WorkflowTreeModel::COLUMN_INDEX_NAME);
}

void Exp2WorkflowsTreeNavWidget::_on_tree_view_item_click(const QModelIndex&) { logger->warning(CLICK_LOG); }

void Exp2WorkflowsTreeNavWidget::_on_tree_view_item_double_click(const QModelIndex&) {
  logger->warning(DOUBLE_CLICK_LOG);
}

void Exp2WorkflowsTreeNavWidget::_on_tree_view_expand(const QModelIndex&) {
  // Expanding can bring deeper, more indented or longer rows into view, and a column's fit takes
  // in only the rows shown, so the widths are worked out again.
  _resize_columns_to_navigate_tree_view_contents();
  logger->warning(EXPAND_LOG);
}
