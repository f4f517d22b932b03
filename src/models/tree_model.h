#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <optional>

#include "models/tree_node.h"

// Item model over a tree of TreeNode. Every valid index carries its TreeNode as internal pointer.
// A concrete model stores what `_get_root_nodes` reads and then calls `_build_root_nodes()` at the end of
// its own constructor; it provides columnCount, data (with Qt::WhatsThisRole starting with the uuid) and
// headerData (TreeModelOf does from a column table).
class TreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TreeModel(QObject* parent = nullptr);
  ~TreeModel() override;

  static TreeNode* get_node(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Appends a child node for `child` under the node of `index`.
  void add_child(const QModelIndex& index, TreeElementPtr child);
  // Replaces the children of the node of `index` by nodes for `children` (old rows removed, then new inserted).
  void refresh_children(const QModelIndex& index, const QList<TreeElementPtr>& children);
  template <class P>
  void refresh_children(const QModelIndex& index, const QList<P>& children) {
    refresh_children(index, QList<TreeElementPtr>(children.begin(), children.end()));
  }
  // First item, depth-first, whose WhatsThisRole text starts with `uuid` (letter case ignored).
  std::optional<QModelIndex> find_by_uuid(const QString& uuid) const;
  // Asks the views to repaint every item after elements were changed in place.
  void reset_data();
  // Removes the node of `index` (and its subtree) and renumbers its later siblings.
  void delete_node(const QModelIndex& index);

  size_t hash_value() const;

  TreeNodeList rootNodes;

 protected:
  virtual TreeNodeList _get_root_nodes() = 0;
  void _build_root_nodes();
  std::optional<QModelIndex> _match_first(const QString& text, Qt::MatchFlags flags) const;

 private:
  TreeNode* _checked_node(const QModelIndex& index, const char* operation) const;
  void _emit_data_changed(const QModelIndex& parent, const TreeNodeList& nodes);
};
