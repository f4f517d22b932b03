/*
 * Links Qt's index-based model calls to a tree of owned nodes. Each index carries a raw node
 * pointer, from which parent, row count, flags and edits are worked out. Edits check their index
 * and elements first, then change the node lists between Qt's begin and end calls so views stay in
 * step. They alter nodes only and leave the elements' own sub-element lists as they were. A node's
 * stored row must equal its position among its siblings, since parent indexes are made from it.
 */
#include "models/tree_model.h"

#include <QHash>

#include "tavrixcore/core_def/errors.h"

using tavrixcore::InvalidInputError;

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TreeModel::~TreeModel() = default;

// Sends no model signals, so it suits construction, before a view is attached.
void TreeModel::_build_root_nodes() { rootNodes = _get_root_nodes(); }

TreeNode* TreeModel::get_node(const QModelIndex& index) {
  // The cast keeps out indexes of other model classes, such as a sort proxy's, whose internal
  // pointer is not a TreeNode.
  if (!index.isValid() || !qobject_cast<const TreeModel*>(index.model())) return nullptr;
  return static_cast<TreeNode*>(index.internalPointer());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  // Bounds both subscripts below: hasIndex compares with rowCount and columnCount. A parent
  // outside column 0 has no rows and also ends here.
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, rootNodes[row].get());
  TreeNode* node = get_node(parent);
  return createIndex(row, column, node->sub_nodes[row].get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.model() != this) return {};
  const TreeNode* node = get_node(child);
  if (!node || !node->parent) return {};
  TreeNode* p = node->parent;
  // The row comes from the parent node itself, without a search, and the column is 0 because only
  // that column has children.
  return createIndex(p->row, 0, p);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(rootNodes.size());
  // Only column 0 has children, as Qt's views and proxies expect of a tree.
  if (parent.column() != 0) return 0;
  const TreeNode* node = get_node(parent);
  return node ? static_cast<int>(node->sub_nodes.size()) : 0;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractItemModel::flags(index);
  if (!index.isValid()) return f;
  const TreeNode* node = get_node(index);
  // Views can then neither select the row nor treat it as enabled; the "Loading..." placeholder of
  // a directory tree relies on this.
  if (node && node->ref && node->ref->disabled) {
    f &= ~Qt::ItemIsEnabled;
    f &= ~Qt::ItemIsSelectable;
  }
  return f;
}

// Stricter than get_node: the index must belong to this very model object, not just to some
// TreeModel.
TreeNode* TreeModel::_checked_node(const QModelIndex& index, const char* operation) const {
  TreeNode* node = (index.isValid() && index.model() == this) ? get_node(index) : nullptr;
  if (!node) {
    throw InvalidInputError(QStringLiteral("%1 needs a valid index of this tree").arg(QLatin1String(operation)));
  }
  return node;
}

void TreeModel::add_child(const QModelIndex& index, TreeElementPtr child) {
  TreeNode* node = _checked_node(index, "add_child");
  // Checked before beginInsertRows, because a throw between the begin and end calls would leave
  // the model stuck in an insertion.
  if (!child || !node->accepts(*child))
    throw InvalidInputError(QStringLiteral("The element does not belong to this tree"));
  const int n = static_cast<int>(node->sub_nodes.size());
  // The new row goes last: with 3 children, n is 3 and the announced range is 3 to 3.
  beginInsertRows(index.siblingAtColumn(0), n, n);
  node->add_child(std::move(child));
  endInsertRows();
}

void TreeModel::refresh_children(const QModelIndex& index, const QList<TreeElementPtr>& children) {
  TreeNode* node = _checked_node(index, "refresh_children");
  // Every element is checked before the first change, so one bad entry leaves the old children in
  // place.
  for (const auto& c : children) {
    if (!c || !node->accepts(*c)) throw InvalidInputError(QStringLiteral("The element does not belong to this tree"));
  }
  const QModelIndex parent = index.siblingAtColumn(0);
  // Old rows go first, so no view keeps an index into a discarded node; the parent itself stays (and stays expanded).
  if (!node->sub_nodes.empty()) {
    // Qt's last row is inclusive: 4 children give the range 0 to 3. An empty list would give 0 to
    // -1, hence the test above.
    beginRemoveRows(parent, 0, static_cast<int>(node->sub_nodes.size()) - 1);
    node->sub_nodes.clear();
    endRemoveRows();
  }
  if (!children.isEmpty()) {
    beginInsertRows(parent, 0, static_cast<int>(children.size()) - 1);
    for (const auto& c : children) node->add_child(c);
    endInsertRows();
  }
}

std::optional<QModelIndex> TreeModel::_match_first(const QString& text, Qt::MatchFlags flags) const {
  if (rootNodes.empty()) return std::nullopt;
  // Searches column 0 from the first root and stops at one hit; the flags decide whether children
  // are visited and how text is compared.
  const QModelIndexList hits = match(index(0, 0), Qt::WhatsThisRole, text, 1, flags);
  if (hits.isEmpty()) return std::nullopt;
  return hits.first();
}

std::optional<QModelIndex> TreeModel::find_by_uuid(const QString& uuid) const {
  // A prefix match is needed because a model may append more to the uuid, as the directory tree
  // does with its key.
  return _match_first(uuid, Qt::MatchRecursive | Qt::MatchStartsWith);
}

void TreeModel::_emit_data_changed(const QModelIndex& parent, const TreeNodeList& nodes) {
  if (nodes.empty()) return;
  const int last_col = columnCount(parent) - 1;
  if (last_col < 0) return;
  // One signal can cover only rows under the same parent, so each group of siblings gets its own
  // and the loop below goes down a level.
  emit dataChanged(index(0, 0, parent), index(static_cast<int>(nodes.size()) - 1, last_col, parent));
  for (int r = 0; r < static_cast<int>(nodes.size()); ++r) {
    if (!nodes[r]->sub_nodes.empty()) _emit_data_changed(index(r, 0, parent), nodes[r]->sub_nodes);
  }
}

void TreeModel::reset_data() { _emit_data_changed(QModelIndex(), rootNodes); }

void TreeModel::delete_node(const QModelIndex& index) {
  TreeNode* node = _checked_node(index, "delete_node");
  // Root nodes have no parent node, so their siblings are the model's own list.
  TreeNodeList& siblings = node->parent ? node->parent->sub_nodes : rootNodes;
  auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
  if (it == siblings.end()) throw InvalidInputError(QStringLiteral("The node is no longer in this tree"));
  const int pos = static_cast<int>(it - siblings.begin());
  // Announced while the node is still in the list, so views can look at the row before it goes.
  beginRemoveRows(index.parent(), pos, pos);
  // Taking ownership keeps the subtree alive until this method returns, after endRemoveRows has
  // told the views to drop their indexes.
  std::unique_ptr<TreeNode> removed = std::move(*it);
  siblings.erase(it);
  removed->parent = nullptr;
  // Closes the gap before views ask again: removing row 1 of 4 turns rows 2 and 3 into 1 and 2.
  for (int r = pos; r < static_cast<int>(siblings.size()); ++r) siblings[r]->row = r;
  endRemoveRows();
}

// Joins the root hashes in row order. Deeper nodes count only as far as a root element's hash
// covers them, and an empty model hashes its address.
size_t TreeModel::hash_value() const {
  if (rootNodes.empty()) return qHash(static_cast<const void*>(this));
  QString text;
  for (const auto& n : rootNodes) text += QString::number(n->hash_value());
  return qHash(text);
}
