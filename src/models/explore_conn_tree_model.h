/*
 * Declares the connection tree's single column and the overrides that supply its text, identifier
 * and icon.
 */
#pragma once

#include <QList>

#include "models/explore_conn_tree_node.h"
#include "models/tree_model_of.h"

// The explorer's one-column tree of regions and defined connections.
class ExploreConnTreeModel : public TreeModelOf<ExploreConnTreeNode> {
  Q_OBJECT
 public:
  // Equals the length of the list that _columns() returns.
  static constexpr int COLUMN_COUNT = 1;
  static constexpr int COLUMN_INDEX_NAME = 0;
  inline static const QString HEADER_COLUMN_NAME_TEXT = QStringLiteral("Connections");

  using TreeModelOf::TreeModelOf;

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
