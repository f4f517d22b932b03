/*
 * Wraps a directory element and builds its child nodes from the sub-elements while it is
 * constructed.
 */
#include "models/tvx_directory_tree_node.h"

TVXDirectoryTreeNode::TVXDirectoryTreeNode(TVXDirectoryTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  sub_nodes = _get_children();
}

TreeNodeList TVXDirectoryTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
