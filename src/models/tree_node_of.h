#pragma once

#include <QString>

#include "models/tree_node.h"
#include "tavrixcore/core_def/errors.h"

// Typed base of a concrete tree's node: `E` is the tree's element type, `N` the node type itself.
// Gives the typed element and the append operation every concrete node shares.
template <class E, class N>
class TreeNodeOf : public TreeNode {
 public:
  using Element = E;
  using ElementPtr = std::shared_ptr<E>;

  TreeNodeOf(ElementPtr ref, TreeNode* parent, int row) : TreeNode(std::move(ref), parent, row) {}

  E& element() const { return static_cast<E&>(*ref); }
  ElementPtr element_ptr() const { return std::static_pointer_cast<E>(ref); }

  bool accepts(const TreeElement& item) const override { return dynamic_cast<const E*>(&item) != nullptr; }

  void add_child(TreeElementPtr item) override {
    auto typed = std::dynamic_pointer_cast<E>(item);
    if (!typed) throw tavrixcore::InvalidInputError(QStringLiteral("The element does not belong to this tree"));
    sub_nodes.push_back(std::make_unique<N>(typed, this, static_cast<int>(sub_nodes.size())));
  }

 protected:
  // One node per element of `list`, in order, with this node as parent.
  template <class List>
  TreeNodeList _nodes_for(const List& list) {
    TreeNodeList out;
    out.reserve(list.size());
    for (const auto& sub : list) out.push_back(std::make_unique<N>(sub, this, static_cast<int>(out.size())));
    return out;
  }
};
