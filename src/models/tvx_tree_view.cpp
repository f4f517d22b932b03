#include "models/tvx_tree_view.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "models/disabled_elements_are_not_clickable_delegate.h"
#include "models/tree_model.h"

TVXTreeView::TVXTreeView(QWidget* parent) : QTreeView(parent) {
  delegate_ = new DisabledElementsAreNotClickableDelegate(this);
  setItemDelegate(delegate_);
  setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px 0; }"));
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TVXTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // The element is read through the node, so an element disabled after the model was set is honoured.
  if (const TreeNode* node = TreeModel::get_node(index); node && node->ref && node->ref->disabled) return;
  QTreeView::mousePressEvent(event);
}
