#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "models/tree_model.h"

// Typed base of a concrete tree model: `N` is the tree's node type (a TreeNodeOf). Keeps the root elements,
// builds one root node per element and gives typed access to the element behind an index. The concrete model
// gives its columns as a table (header and display text per column) and the other roles in `_role_data`.
template <class N>
class TreeModelOf : public TreeModel {
 public:
  using Element = typename N::Element;
  using ElementPtr = typename N::ElementPtr;

  TreeModelOf(QObject* parent, QList<ElementPtr> root_elements)
      : TreeModel(parent), root_elements(std::move(root_elements)) {
    _build_root_nodes();
  }

  // One column: its header and the value shown for an element.
  struct Column {
    QString header;
    QVariant (*display)(const Element&);
  };

  QList<ElementPtr> root_elements;

  int columnCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(_columns().size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    const Element* e = _element_at(index);
    if (!e) return {};
    const int column = index.column();
    if (role != Qt::DisplayRole) return _role_data(*e, column, role);
    const QList<Column>& columns = _columns();
    return column >= 0 && column < columns.size() ? columns[column].display(*e) : QVariant();
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const QList<Column>& columns = _columns();
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns.size()) return {};
    return columns[section].header;
  }

 protected:
  virtual const QList<Column>& _columns() const = 0;
  // Every role but Qt::DisplayRole for `e` in `column` (Qt::WhatsThisRole starts with the uuid).
  virtual QVariant _role_data(const Element& e, int column, int role) const = 0;

  // The element behind `index`; null for an invalid index.
  static const Element* _element_at(const QModelIndex& index) {
    const TreeNode* node = get_node(index);
    return node ? &static_cast<const Element&>(*node->ref) : nullptr;
  }

  TreeNodeList _get_root_nodes() override {
    TreeNodeList out;
    for (const auto& e : root_elements) out.push_back(std::make_unique<N>(e, nullptr, static_cast<int>(out.size())));
    return out;
  }
};
