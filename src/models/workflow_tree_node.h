/*
 * Ties workflow elements to the generic typed tree node, so folders can nest.
 */
#pragma once

#include "models/tree_node_of.h"
#include "models/workflow_tree_element.h"

class WorkflowTreeNode : public TreeNodeOf<WorkflowTreeElement, WorkflowTreeNode> {
 public:
  WorkflowTreeNode(WorkflowTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};
