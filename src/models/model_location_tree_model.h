#pragma once

#include <QList>

#include "models/model_location_tree_element.h"
#include "models/tree_model.h"

// Where the registered models of a region live: prefixes, their path parts and the models in them.
class ModelLocationTreeModel : public TreeModel {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 1;
  static constexpr int COLUMN_INDEX_NAME = 0;
  inline static const QString HEADER_COLUMN_NAME = QStringLiteral("Name");

  ModelLocationTreeModel(QObject* parent, QList<ModelLocationTreeElement::Ptr> root_elements);

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QList<ModelLocationTreeElement::Ptr> root_elements;

 protected:
  TreeNodeList _get_root_nodes() override;
};
