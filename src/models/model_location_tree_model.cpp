#include "models/model_location_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"

int ModelLocationTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant ModelLocationTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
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
