/*
 * Turns workflow elements into key and name cells, with an icon by element type.
 */
#include "models/workflow_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"

const QList<WorkflowTreeModel::Column>& WorkflowTreeModel::_columns() const {
  // Built on first use and shared by all instances, so the returned reference stays valid.
  static const QList<Column> columns{
      {HEADER_COLUMN_KEY, [](const Element& e) -> QVariant { return e.key; }},
      {HEADER_COLUMN_NAME, [](const Element& e) -> QVariant { return e.name; }},
  };
  return columns;
}

QVariant WorkflowTreeModel::_role_data(const Element& e, int column, int role) const {
  if (role == Qt::WhatsThisRole) return e.uuid;
  // Only the key column carries an icon, so each row shows at most one.
  if (role != Qt::DecorationRole || column != COLUMN_INDEX_KEY) return {};
  if (e.element_type == WorkflowTreeElementType::FOLDER) return icons_glbl().folder_mini_icon();
  if (e.element_type == WorkflowTreeElementType::DAG) return icons_glbl().airflow_icon();
  return {};
}
