/*
 * Declares the worker table's column positions, header texts and the two hooks the typed base
 * calls. The positions let _role_data pick out single columns, while the header texts go into the
 * table returned by _columns. Positions, headers and that table describe the same columns and must
 * be changed together.
 */
#pragma once

#include <QList>

#include "models/tree_model_of.h"
#include "models/tvx_cloud_node_tree_node.h"

// The Cloud Workers of a region in fifteen columns, with a state icon and a state colour per row.
class TVXCloudNodeTreeModel : public TreeModelOf<TVXCloudNodeTreeNode> {
  Q_OBJECT
 public:
  // The base class takes columnCount from the size of the _columns table, so changing this number
  // alone adds no column.
  static constexpr int COLUMN_COUNT = 15;
  // The only column with an icon.
  static constexpr int COLUMN_INDEX_STATE = 0;
  static constexpr int COLUMN_INDEX_READY = 1;
  static constexpr int COLUMN_INDEX_NAME = 2;
  static constexpr int COLUMN_INDEX_TYPE = 3;
  static constexpr int COLUMN_INDEX_CPU_CORES = 4;
  static constexpr int COLUMN_INDEX_GPU_CORES = 5;
  static constexpr int COLUMN_INDEX_TOTAL_MEM = 6;
  static constexpr int COLUMN_INDEX_FREE_MEM = 7;
  static constexpr int COLUMN_INDEX_FREE_MEM_PERCENTAGE = 8;
  static constexpr int COLUMN_INDEX_DISK_TOTAL = 9;
  static constexpr int COLUMN_INDEX_DISK_FREE = 10;
  // Besides its text, this column has its own colour rule for values below 10.
  static constexpr int COLUMN_INDEX_DISK_FREE_PERCENTAGE = 11;
  static constexpr int COLUMN_INDEX_WORKERS = 12;
  static constexpr int COLUMN_INDEX_MAX_WORKERS = 13;
  static constexpr int COLUMN_INDEX_INSTANCE_ID = 14;
  // These texts are copied into the column table when it is first built.
  inline static const QString HEADER_COLUMN_STATE_TEXT = QStringLiteral("Status");
  inline static const QString HEADER_COLUMN_READY_TEXT = QStringLiteral("Ready?");
  inline static const QString HEADER_COLUMN_NAME_TEXT = QStringLiteral("Name");
  inline static const QString HEADER_COLUMN_TYPE_TEXT = QStringLiteral("Type");
  inline static const QString HEADER_COLUMN_CPU_CORES_TEXT = QStringLiteral("vCPU");
  inline static const QString HEADER_COLUMN_GPU_CORES_TEXT = QStringLiteral("GPU");
  inline static const QString HEADER_COLUMN_TOTAL_MEM_TEXT = QStringLiteral("Total Memory");
  inline static const QString HEADER_COLUMN_FREE_MEM_TEXT = QStringLiteral("Free Memory");
  inline static const QString HEADER_COLUMN_FREE_MEM_PERCENTAGE_TEXT = QStringLiteral("Free Mem %");
  inline static const QString HEADER_COLUMN_DISK_TOTAL_TEXT = QStringLiteral("Total Disk");
  inline static const QString HEADER_COLUMN_DISK_FREE_TEXT = QStringLiteral("Free Disk");
  // The cells hold a bare whole number; the percent sign appears only in this header.
  inline static const QString HEADER_COLUMN_DISK_FREE_PERCENTAGE_TEXT = QStringLiteral("Free Disk %");
  // Heads the element's workers figure; the one below heads max_workers.
  inline static const QString HEADER_COLUMN_WORKERS_TEXT = QStringLiteral("Processes");
  inline static const QString HEADER_COLUMN_MAX_WORKERS_TEXT = QStringLiteral("Max Processes");
  inline static const QString HEADER_COLUMN_INSTANCE_ID_TEXT = QStringLiteral("Instance Id");

  using TreeModelOf::TreeModelOf;

 protected:
  // Returns a reference that must outlive the call, since the base class reads cells and headers
  // through it.
  const QList<Column>& _columns() const override;
  // Receives every role except Qt::DisplayRole, which the base class answers from the table.
  QVariant _role_data(const Element& e, int column, int role) const override;
};
