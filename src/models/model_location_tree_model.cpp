/*
 * Supplies the model tree's single name column and picks each item's icon from its element type.
 */
#include "models/model_location_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"

const QList<ModelLocationTreeModel::Column>& ModelLocationTreeModel::_columns() const {
  static const QList<Column> columns{{HEADER_COLUMN_NAME, [](const Element& e) -> QVariant { return e.name; }}};
  return columns;
}

QVariant ModelLocationTreeModel::_role_data(const Element& e, int column, int role) const {
  if (role == Qt::WhatsThisRole) return e.uuid;
  // Leaves every remaining role, and icons for other columns, empty.
  if (role != Qt::DecorationRole || column != COLUMN_INDEX_NAME) return {};
  switch (e.element_type) {
    case ModelLocationTreeElementType::PREFIX:
    case ModelLocationTreeElementType::PREFIX_PART:
      return icons_glbl().folder_mini_icon();
    case ModelLocationTreeElementType::MODEL:
      return icons_glbl().model_icon();
    case ModelLocationTreeElementType::LOADING:
      // The placeholder shows its text without an icon.
      return {};
  }
  return {};
}
