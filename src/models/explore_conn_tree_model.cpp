#include "models/explore_conn_tree_model.h"

int ExploreConnTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant ExploreConnTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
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
