/*
 * Declares the worker tree's node, which takes its children from its element's sub-elements.
 */
#pragma once

#include "models/tree_node_of.h"
#include "models/tvx_cloud_node_tree_element.h"

class TVXCloudNodeTreeNode : public TreeNodeOf<TVXCloudNodeTreeElement, TVXCloudNodeTreeNode> {
 public:
  TVXCloudNodeTreeNode(TVXCloudNodeTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
