#pragma once

#include <QList>

#include "models/tree_model.h"
#include "models/tree_node_of.h"

// A small two-column tree used to exercise the framework on its own.
class SimpleElement : public TreeElement {
 public:
  explicit SimpleElement(QString name, QList<std::shared_ptr<SimpleElement>> sub_elements = {},
                         std::optional<QString> uuid = std::nullopt, bool disabled = false)
      : TreeElement(std::move(uuid), disabled), name(std::move(name)), sub_elements(std::move(sub_elements)) {}
  QString name;
  QList<std::shared_ptr<SimpleElement>> sub_elements;
};
using SimpleElementPtr = std::shared_ptr<SimpleElement>;

class SimpleNode : public TreeNodeOf<SimpleElement, SimpleNode> {
 public:
  SimpleNode(SimpleElementPtr ref, TreeNode* parent, int row) : TreeNodeOf(std::move(ref), parent, row) {
    sub_nodes = _get_children();
  }

 protected:
  TreeNodeList _get_children() override { return _nodes_for(element().sub_elements); }
};

class SimpleModel : public TreeModel {
  Q_OBJECT
 public:
  SimpleModel(QObject* parent, QList<SimpleElementPtr> roots) : TreeModel(parent), root_elements(std::move(roots)) {
    _build_root_nodes();
  }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    const TreeNode* node = get_node(index);
    if (!node) return {};
    const auto& e = static_cast<const SimpleElement&>(*node->ref);
    if (role == Qt::DisplayRole) return index.column() == 0 ? QVariant(e.name) : QVariant(e.sub_elements.size());
    if (role == Qt::WhatsThisRole) return e.uuid;
    return {};
  }
  QVariant headerData(int, Qt::Orientation, int) const override { return {}; }

  QList<SimpleElementPtr> root_elements;

 protected:
  TreeNodeList _get_root_nodes() override {
    TreeNodeList out;
    for (const auto& e : root_elements) out.push_back(std::make_unique<SimpleNode>(e, nullptr, int(out.size())));
    return out;
  }
};

// An element of another tree, refused by SimpleNode.
class OtherElement : public TreeElement {};

inline SimpleElementPtr simple(const QString& name, QList<SimpleElementPtr> subs = {}, bool disabled = false) {
  return std::make_shared<SimpleElement>(name, std::move(subs), std::nullopt, disabled);
}
