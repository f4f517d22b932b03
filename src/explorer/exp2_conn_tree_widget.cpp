/*
 * Shows the connection tree and turns view signals into element events. Construction goes from the
 * form to the view, then the events object, then the signal wiring. Each bind_conn_tree call
 * replaces the whole model, so the selection is carried over by uuid rather than by index.
 * Selection and current index are separate here: marking a row changes the first, while
 * current_region reads the second.
 */
#include "explorer/exp2_conn_tree_widget.h"

#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "models/explore_conn_tree_model.h"
#include "models/explore_conn_tree_node.h"
#include "models/tvx_tree_view.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_explorer_conn_tree.h"

namespace {

// Null for an index without a node or with a node of another type, so callers test the result
// before using it.
const ExploreConnTreeNode* conn_node(const QModelIndex& index) {
  return dynamic_cast<const ExploreConnTreeNode*>(TreeModel::get_node(index));
}

}  // namespace

Exp2ConnTreeWidget::Exp2ConnTreeWidget(QWidget* parent)
    : QWidget(parent), logger(&tavrixcore::log_manager_glbl().get_logger()), ui(new Ui_ExplorerConnTreeForm) {
  ui->setupUi(this);
  _create_tree_view();
  // Must exist before the handlers are connected, because they dereference it without a check.
  events = std::make_unique<Exp2ConnTreeWidgetEvents>();
  _create_event_handlers();
}

// Defined here because the form class is only forward-declared in the header and unique_ptr needs
// its full type.
Exp2ConnTreeWidget::~Exp2ConnTreeWidget() = default;

void Exp2ConnTreeWidget::_create_tree_view() {
  conn_tree_view = new TVXTreeView(this);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  policy.setHeightForWidth(conn_tree_view->sizePolicy().hasHeightForWidth());
  conn_tree_view->setSizePolicy(policy);
  conn_tree_view->setObjectName(QStringLiteral("conn_tree_view"));
  conn_tree_view->setHeaderHidden(false);
  // Under this policy the view emits customContextMenuRequested, which the right-click handler
  // depends on.
  conn_tree_view->setContextMenuPolicy(Qt::CustomContextMenu);
  ui->verticalLayout->addWidget(conn_tree_view);
}

void Exp2ConnTreeWidget::_create_event_handlers() {
  connect(conn_tree_view, &QTreeView::clicked, this, &Exp2ConnTreeWidget::_on_tree_view_item_click);
  connect(conn_tree_view, &QWidget::customContextMenuRequested, this,
          &Exp2ConnTreeWidget::_on_tree_view_item_right_clicked);
}

void Exp2ConnTreeWidget::_on_tree_view_item_click(const QModelIndex& index) {
  if (const ExploreConnTreeNode* node = conn_node(index)) events->on_conn_tree_item_clicked(node->element_ptr());
}

void Exp2ConnTreeWidget::_on_tree_view_item_right_clicked(const QPoint& pos) {
  // A request outside the rows gives an invalid index without a node: nothing to report.
  if (const ExploreConnTreeNode* node = conn_node(conn_tree_view->indexAt(pos)))
    events->on_conn_tree_item_right_clicked(node->element_ptr());
}

void Exp2ConnTreeWidget::bind_conn_tree(const QList<ElementPtr>& elements) {
  // An index is tied to its model and would be useless after the swap, so the uuid is saved. It
  // stays empty on the first bind, when the view has no selection model yet.
  QString selected_uuid;
  if (QItemSelectionModel* selection = conn_tree_view->selectionModel()) {
    const QModelIndexList selected = selection->selectedIndexes();
    if (!selected.isEmpty())
      if (const ExploreConnTreeNode* node = conn_node(selected.first())) selected_uuid = node->ref->uuid;
  }
  // Both old pointers are fetched before setModel, which replaces what the view returns.
  QAbstractItemModel* old_model = conn_tree_view->model();
  QItemSelectionModel* old_selection = conn_tree_view->selectionModel();
  auto* model = new ExploreConnTreeModel(conn_tree_view, elements);
  conn_tree_view->setModel(model);
  // The view owns neither the replaced selection model nor (beyond Qt parenthood) the replaced model.
  if (old_selection && old_selection != conn_tree_view->selectionModel()) delete old_selection;
  // Deleted only after the view has moved to the new model, and only if the view is its parent;
  // without this, each rebind would keep one more model alive until the view dies.
  if (old_model && old_model->parent() == conn_tree_view) delete old_model;
  conn_tree_view->expandAll();
  if (!selected_uuid.isEmpty()) mark_as_selected(selected_uuid);
}

void Exp2ConnTreeWidget::mark_as_selected(const QString& conn_uuid) {
  auto* model = qobject_cast<ExploreConnTreeModel*>(conn_tree_view->model());
  // The cast gives null before the first bind, which also guarantees a selection model for the
  // select call below.
  if (!model || conn_uuid.isEmpty()) return;
  const std::optional<QModelIndex> index = model->find_by_uuid(conn_uuid);
  if (!index || !index->isValid()) return;
  conn_tree_view->selectionModel()->select(*index, QItemSelectionModel::SelectCurrent);
}

ExploreConnTreeElement::RegionPtr Exp2ConnTreeWidget::current_region() const {
  const ExploreConnTreeNode* node = conn_node(conn_tree_view->currentIndex());
  return node ? node->element().region : nullptr;
}
