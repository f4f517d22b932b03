#pragma once

#include <QList>
#include <optional>

#include "models/tree_model_of.h"
#include "models/tvx_directory_tree_node.h"

// Four-column tree of a file-like source: name, last modified, size and total rows.
class TVXDirectoryTreeModel : public TreeModelOf<TVXDirectoryTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 4;
  static constexpr int COLUMN_INDEX_NAME = 0;
  static constexpr int COLUMN_INDEX_LAST_MODIFIED = 1;
  static constexpr int COLUMN_INDEX_SIZE = 2;
  static constexpr int COLUMN_INDEX_TOTAL_ROWS = 3;
  inline static const QString HEADER_COLUMN_NAME_TEXT = QStringLiteral("Name");
  inline static const QString HEADER_COLUMN_LAST_MODIFIED_TEXT = QStringLiteral("Last Modified");
  inline static const QString HEADER_COLUMN_SIZE_TEXT = QStringLiteral("Size");
  inline static const QString HEADER_COLUMN_TOTAL_ROWS = QStringLiteral("Total Rows");

  using TreeModelOf::TreeModelOf;

  // First item, depth-first among listed folders, whose key equals `key` exactly (keys are case-sensitive).
  std::optional<QModelIndex> find_by_key(const QString& key) const;
  // Whether the tree holds the entries of the folder `key` (listed, not only shown with its placeholder); the
  // tree's root folder `root_key` is listed once it holds an entry.
  bool is_listed_folder(const QString& key, const QString& root_key) const;

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
