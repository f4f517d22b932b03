/*
 * Builds a connection element's child nodes as soon as its own node is constructed.
 */
#include "models/explore_conn_tree_node.h"

ExploreConnTreeNode::ExploreConnTreeNode(ExploreConnTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  // A virtual call made in a constructor runs this class's version, not one from a derived class.
  sub_nodes = _get_children();
}

TreeNodeList ExploreConnTreeNode::_get_children() { return _nodes_for(element().sub_elements); }
