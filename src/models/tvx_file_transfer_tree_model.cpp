/*
 * Shows transfer elements as rows and feeds progress into them by file path. Changes are written
 * to the shared elements inside a model reset, so attached views read every percentage again.
 */
#include "models/tvx_file_transfer_tree_model.h"

#include "models/tree_date_text.h"

const QList<TVXFileTransferTreeModel::Column>& TVXFileTransferTreeModel::_columns() const {
  static const QList<Column> columns{
      {HEADER_COLUMN_FILE_PATH, [](const Element& e) -> QVariant { return e.file_path; }},
      {HEADER_COLUMN_FILE_SIZE, [](const Element& e) -> QVariant { return e.file_size_text; }},
      {HEADER_COLUMN_FILE_MODIFIED, [](const Element& e) -> QVariant { return tree_date_text(e.date_modified); }},
      {HEADER_COLUMN_COMPLETED_PERCENTAGE, [](const Element& e) -> QVariant { return e.completed_percentage(); }},
  };
  return columns;
}

// The path is given for whichever column is asked.
QVariant TVXFileTransferTreeModel::_role_data(const Element& e, int, int role) const {
  return role == Qt::WhatsThisRole ? QVariant(e.file_path) : QVariant();
}

std::optional<QModelIndex> TVXFileTransferTreeModel::find_by_file_path(const QString& file_path) const {
  return _match_first(file_path, Qt::MatchRecursive | Qt::MatchExactly);
}

void TVXFileTransferTreeModel::increment_completed_size(const QString& file_path, qint64 transferred_size) {
  const auto found = find_by_file_path(file_path);
  if (!found) return;
  TreeNode* node = get_node(*found);
  Q_ASSERT(dynamic_cast<TVXFileTransferTreeNode*>(node));
  // The reset invalidates every index held by callers, including the one just found, so look rows
  // up again after a report.
  beginResetModel();
  static_cast<TVXFileTransferTreeElement&>(*node->ref).increment_completed_size(transferred_size);
  endResetModel();
}

void TVXFileTransferTreeModel::reset_file_transfer_rates() {
  beginResetModel();
  // Walks the top-level elements; their sub-elements keep their counts.
  for (const auto& e : root_elements) e->completed_size = 0;
  endResetModel();
}

// Judges the top-level elements only; a model without any counts as completed.
bool TVXFileTransferTreeModel::all_completed() const {
  for (const auto& e : root_elements) {
    if (e->completed_percentage() < 100) return false;
  }
  return true;
}
