/*
 * Stores a node's place in the tree and hashes it by its element, or by its own address without
 * one.
 */
#include "models/tree_node.h"

#include <QHash>

TreeNode::TreeNode(TreeElementPtr ref, TreeNode* parent, int row) : ref(std::move(ref)), parent(parent), row(row) {}

TreeNode::~TreeNode() = default;

size_t TreeNode::hash_value() const { return ref ? ref->hash_value() : qHash(static_cast<const void*>(this)); }
