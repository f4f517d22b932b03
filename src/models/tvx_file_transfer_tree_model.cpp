#include "models/tvx_file_transfer_tree_model.h"

#include "models/tree_date_text.h"

int TVXFileTransferTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant TVXFileTransferTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case COLUMN_INDEX_FILE_PATH:
        return e.file_path;
      case COLUMN_INDEX_FILE_SIZE:
        return e.file_size_text;
      case COLUMN_INDEX_FILE_MODIFIED:
        return tree_date_text(e.date_modified);
      case COLUMN_INDEX_COMPLETED_PERCENTAGE:
        return e.completed_percentage();
      default:
        return {};
    }
  }
  if (role == Qt::WhatsThisRole) return e.file_path;
  return {};
}

QVariant TVXFileTransferTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case COLUMN_INDEX_FILE_PATH:
      return HEADER_COLUMN_FILE_PATH;
    case COLUMN_INDEX_FILE_SIZE:
      return HEADER_COLUMN_FILE_SIZE;
    case COLUMN_INDEX_FILE_MODIFIED:
      return HEADER_COLUMN_FILE_MODIFIED;
    case COLUMN_INDEX_COMPLETED_PERCENTAGE:
      return HEADER_COLUMN_COMPLETED_PERCENTAGE;
    default:
      return {};
  }
}

std::optional<QModelIndex> TVXFileTransferTreeModel::find_by_file_path(const QString& file_path) const {
  return _match_first(file_path, Qt::MatchRecursive | Qt::MatchExactly);
}

void TVXFileTransferTreeModel::increment_completed_size(const QString& file_path, qint64 transferred_size) {
  const auto found = find_by_file_path(file_path);
  if (!found) return;
  TreeNode* node = get_node(*found);
  Q_ASSERT(dynamic_cast<TVXFileTransferTreeNode*>(node));
  beginResetModel();
  static_cast<TVXFileTransferTreeElement&>(*node->ref).increment_completed_size(transferred_size);
  endResetModel();
}

void TVXFileTransferTreeModel::reset_file_transfer_rates() {
  beginResetModel();
  for (const auto& e : root_elements) e->completed_size = 0;
  endResetModel();
}

bool TVXFileTransferTreeModel::all_completed() const {
  for (const auto& e : root_elements) {
    if (e->completed_percentage() < 100) return false;
  }
  return true;
}
