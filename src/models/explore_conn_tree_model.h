#pragma once

#include <QList>

#include "models/explore_conn_tree_element.h"
#include "models/tree_model.h"

// The explorer's one-column tree of regions and defined connections.
class ExploreConnTreeModel : public TreeModel {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 1;
  static constexpr int COLUMN_INDEX_NAME = 0;
  inline static const QString HEADER_COLUMN_NAME_TEXT = QStringLiteral("Connections");

  ExploreConnTreeModel(QObject* parent, QList<ExploreConnTreeElement::Ptr> root_elements);

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QList<ExploreConnTreeElement::Ptr> root_elements;

 protected:
  TreeNodeList _get_root_nodes() override;
};
