/*
 * Builds a worker node and, through the children's constructors, the whole subtree of its element.
 */
#include "models/tvx_cloud_node_tree_node.h"

TVXCloudNodeTreeNode::TVXCloudNodeTreeNode(TVXCloudNodeTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  sub_nodes = _get_children();
}

TreeNodeList TVXCloudNodeTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
