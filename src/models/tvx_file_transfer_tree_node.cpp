/*
 * Wraps a transfer element and builds its child nodes from the sub-elements while it is
 * constructed.
 */
#include "models/tvx_file_transfer_tree_node.h"

TVXFileTransferTreeNode::TVXFileTransferTreeNode(TVXFileTransferTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  sub_nodes = _get_children();
}

TreeNodeList TVXFileTransferTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
