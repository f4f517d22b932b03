#include "models/workflow_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"

int WorkflowTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant WorkflowTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == COLUMN_INDEX_KEY) return e.key;
      if (index.column() == COLUMN_INDEX_NAME) return e.name;
      return {};
    case Qt::WhatsThisRole:
      return e.uuid;
    case Qt::DecorationRole:
      if (index.column() != COLUMN_INDEX_KEY) return {};
      if (e.element_type == WorkflowTreeElementType::FOLDER) return icons_glbl().folder_mini_icon();
      if (e.element_type == WorkflowTreeElementType::DAG) return icons_glbl().airflow_icon();
      return {};
    default:
      return {};
  }
}

QVariant WorkflowTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == COLUMN_INDEX_KEY) return HEADER_COLUMN_KEY;
  if (section == COLUMN_INDEX_NAME) return HEADER_COLUMN_NAME;
  return {};
}
