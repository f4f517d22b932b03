#pragma once

#include <QList>
#include <optional>

#include "models/tree_model_of.h"
#include "models/tvx_file_transfer_tree_node.h"

// The files of a transfer in four columns, with the completed percentage fed by progress reports.
class TVXFileTransferTreeModel : public TreeModelOf<TVXFileTransferTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 4;
  static constexpr int COLUMN_INDEX_FILE_PATH = 0;
  static constexpr int COLUMN_INDEX_FILE_SIZE = 1;
  static constexpr int COLUMN_INDEX_FILE_MODIFIED = 2;
  static constexpr int COLUMN_INDEX_COMPLETED_PERCENTAGE = 3;
  inline static const QString HEADER_COLUMN_FILE_PATH = QStringLiteral("File Path");
  inline static const QString HEADER_COLUMN_FILE_SIZE = QStringLiteral("Size");
  inline static const QString HEADER_COLUMN_FILE_MODIFIED = QStringLiteral("Last Modified");
  inline static const QString HEADER_COLUMN_COMPLETED_PERCENTAGE = QStringLiteral("Completed %");

  using TreeModelOf::TreeModelOf;

  // Row of the first file, depth-first, whose path equals file_path exactly.
  std::optional<QModelIndex> find_by_file_path(const QString& file_path) const;
  // Adds a progress report to the file's element; an unknown path changes nothing.
  void increment_completed_size(const QString& file_path, qint64 transferred_size);
  void reset_file_transfer_rates();
  bool all_completed() const;

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
