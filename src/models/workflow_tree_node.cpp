/*
 * Wraps a workflow element and builds its child nodes from the sub-elements during construction.
 */
#include "models/workflow_tree_node.h"

WorkflowTreeNode::WorkflowTreeNode(WorkflowTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  sub_nodes = _get_children();
}

TreeNodeList WorkflowTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
