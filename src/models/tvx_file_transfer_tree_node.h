/*
 * Ties transfer elements to the generic typed tree node, so nested files become child nodes.
 */
#pragma once

#include "models/tree_node_of.h"
#include "models/tvx_file_transfer_tree_element.h"

class TVXFileTransferTreeNode : public TreeNodeOf<TVXFileTransferTreeElement, TVXFileTransferTreeNode> {
 public:
  TVXFileTransferTreeNode(TVXFileTransferTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
