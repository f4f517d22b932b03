#pragma once

#include <QList>

#include "models/model_location_tree_node.h"
#include "models/tree_model_of.h"

// Where the registered models of a region live: prefixes, their path parts and the models in them.
class ModelLocationTreeModel : public TreeModelOf<ModelLocationTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 1;
  static constexpr int COLUMN_INDEX_NAME = 0;
  inline static const QString HEADER_COLUMN_NAME = QStringLiteral("Name");

  using TreeModelOf::TreeModelOf;

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
