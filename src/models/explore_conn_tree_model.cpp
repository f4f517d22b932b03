/*
 * Supplies the tree's single text column and the roles that expose an element's uuid and icon.
 */
#include "models/explore_conn_tree_model.h"

const QList<ExploreConnTreeModel::Column>& ExploreConnTreeModel::_columns() const {
  static const QList<Column> columns{{HEADER_COLUMN_NAME_TEXT, [](const Element& e) -> QVariant { return e.name; }}};
  return columns;
}

QVariant ExploreConnTreeModel::_role_data(const Element& e, int column, int role) const {
  if (role == Qt::WhatsThisRole) return e.uuid;
  // An element without an icon falls through to the empty value.
  if (role == Qt::DecorationRole && column == COLUMN_INDEX_NAME && e.icon) return *e.icon;
  return {};
}
