/*
 * Ties directory elements to the generic typed tree node, the element supplying the children.
 */
#pragma once

#include "models/tree_node_of.h"
#include "models/tvx_directory_tree_element.h"

class TVXDirectoryTreeNode : public TreeNodeOf<TVXDirectoryTreeElement, TVXDirectoryTreeNode> {
 public:
  TVXDirectoryTreeNode(TVXDirectoryTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
