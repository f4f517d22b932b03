#include "models/explore_conn_tree_model.h"

#include "models/explore_conn_tree_node.h"

ExploreConnTreeModel::ExploreConnTreeModel(QObject* parent, QList<ExploreConnTreeElement::Ptr> root_elements)
    : TreeModel(parent), root_elements(std::move(root_elements)) {
  _build_root_nodes();
}

TreeNodeList ExploreConnTreeModel::_get_root_nodes() {
  TreeNodeList out;
  for (const auto& e : root_elements)
    out.push_back(std::make_unique<ExploreConnTreeNode>(e, nullptr, static_cast<int>(out.size())));
  return out;
}

int ExploreConnTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant ExploreConnTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* node = get_node(index);
  if (!node) return {};
  const auto& e = static_cast<const ExploreConnTreeElement&>(*node->ref);
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == COLUMN_INDEX_NAME ? QVariant(e.name) : QVariant();
    case Qt::WhatsThisRole:
      return e.uuid;
    case Qt::DecorationRole:
      return index.column() == COLUMN_INDEX_NAME && e.icon ? QVariant(*e.icon) : QVariant();
    default:
      return {};
  }
}

QVariant ExploreConnTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == COLUMN_INDEX_NAME)
    return HEADER_COLUMN_NAME_TEXT;
  return {};
}
