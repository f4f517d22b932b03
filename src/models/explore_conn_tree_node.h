/*
 * Wraps a connection element as a tree node whose children come from the element's sub_elements.
 */
#pragma once

#include "models/explore_conn_tree_element.h"
#include "models/tree_node_of.h"

class ExploreConnTreeNode : public TreeNodeOf<ExploreConnTreeElement, ExploreConnTreeNode> {
 public:
  ExploreConnTreeNode(ExploreConnTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
