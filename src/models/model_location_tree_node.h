/*
 * Declares the location tree's node, whose children come from the sub-elements of the element it
 * shows.
 */
#pragma once

#include "models/model_location_tree_element.h"
#include "models/tree_node_of.h"

class ModelLocationTreeNode : public TreeNodeOf<ModelLocationTreeElement, ModelLocationTreeNode> {
 public:
  ModelLocationTreeNode(ModelLocationTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
