#include "models/model_location_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"
#include "models/model_location_tree_node.h"

ModelLocationTreeModel::ModelLocationTreeModel(QObject* parent, QList<ModelLocationTreeElement::Ptr> root_elements)
    : TreeModel(parent), root_elements(std::move(root_elements)) {
  _build_root_nodes();
}

TreeNodeList ModelLocationTreeModel::_get_root_nodes() {
  TreeNodeList out;
  for (const auto& e : root_elements)
    out.push_back(std::make_unique<ModelLocationTreeNode>(e, nullptr, static_cast<int>(out.size())));
  return out;
}

int ModelLocationTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant ModelLocationTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* node = get_node(index);
  if (!node) return {};
  const auto& e = static_cast<const ModelLocationTreeElement&>(*node->ref);
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == COLUMN_INDEX_NAME ? QVariant(e.name) : QVariant();
    case Qt::WhatsThisRole:
      return e.uuid;
    case Qt::DecorationRole:
      if (index.column() != COLUMN_INDEX_NAME) return {};
      switch (e.element_type) {
        case ModelLocationTreeElementType::PREFIX:
        case ModelLocationTreeElementType::PREFIX_PART:
          return icons_glbl().folder_mini_icon();
        case ModelLocationTreeElementType::MODEL:
          return icons_glbl().model_icon();
        case ModelLocationTreeElementType::LOADING:
          return {};
      }
      return {};
    default:
      return {};
  }
}

QVariant ModelLocationTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == COLUMN_INDEX_NAME)
    return HEADER_COLUMN_NAME;
  return {};
}
