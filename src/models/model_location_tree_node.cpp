/*
 * Builds a location node together with its whole subtree, because each child node's constructor
 * does the same.
 */
#include "models/model_location_tree_node.h"

ModelLocationTreeNode::ModelLocationTreeNode(ModelLocationTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  sub_nodes = _get_children();
}

TreeNodeList ModelLocationTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
