#pragma once

#include <QList>

#include "models/explore_conn_tree_node.h"
#include "models/tree_model_of.h"

// The explorer's one-column tree of regions and defined connections.
class ExploreConnTreeModel : public TreeModelOf<ExploreConnTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 1;
  static constexpr int COLUMN_INDEX_NAME = 0;
  inline static const QString HEADER_COLUMN_NAME_TEXT = QStringLiteral("Connections");

  using TreeModelOf::TreeModelOf;

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};
