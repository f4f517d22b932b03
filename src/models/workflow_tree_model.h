#pragma once

#include <QList>

#include "models/tree_model_of.h"
#include "models/workflow_tree_node.h"

// Workflows of a workflow service and their folders, in two columns: Key and Name.
class WorkflowTreeModel : public TreeModelOf<WorkflowTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 2;
  static constexpr int COLUMN_INDEX_KEY = 0;
  static constexpr int COLUMN_INDEX_NAME = 1;
  inline static const QString HEADER_COLUMN_KEY = QStringLiteral("Key");
  inline static const QString HEADER_COLUMN_NAME = QStringLiteral("Name");

  using TreeModelOf::TreeModelOf;

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
