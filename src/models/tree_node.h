#pragma once

#include <memory>
#include <vector>

#include "models/tree_element.h"

class TreeNode;
using TreeNodeList = std::vector<std::unique_ptr<TreeNode>>;

// Places one element in a tree. A node owns its sub-nodes; elements are shared with their owners.
// Concrete nodes build their children in their own constructor (`sub_nodes = _get_children();`),
// because a base constructor cannot reach the derived `_get_children`.
class TreeNode {
 public:
  TreeNode(TreeElementPtr ref, TreeNode* parent, int row);
  virtual ~TreeNode();

  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  // Appends a node for `item` with the next row. Leaves the element's own sub-elements alone.
  // Throws InvalidInputError, before changing anything, for an element of another tree.
  virtual void add_child(TreeElementPtr item) = 0;
  // Whether `item` is an element this node type can show (lets the model check before announcing rows).
  virtual bool accepts(const TreeElement& item) const = 0;

  size_t hash_value() const;

  TreeElementPtr ref;
  TreeNode* parent = nullptr;
  int row = 0;
  TreeNodeList sub_nodes;

 protected:
  virtual TreeNodeList _get_children() = 0;
};
