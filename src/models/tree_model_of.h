#pragma once

#include <QList>
#include <memory>

#include "models/tree_model.h"

// Typed base of a concrete tree model: `N` is the tree's node type (a TreeNodeOf). Keeps the root elements,
// builds one root node per element and gives typed access to the element behind an index.
template <class N>
class TreeModelOf : public TreeModel {
 public:
  using Element = typename N::Element;
  using ElementPtr = typename N::ElementPtr;

  TreeModelOf(QObject* parent, QList<ElementPtr> root_elements)
      : TreeModel(parent), root_elements(std::move(root_elements)) {
    _build_root_nodes();
  }

  QList<ElementPtr> root_elements;

 protected:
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
