/*
 * Presents the snippet library as a tree in three layers: elements hold the data, nodes mirror the
 * nesting of the elements, and the model answers texts, icons and searches from the elements.
 * search_text feeds both the what's-this role and find_by_text, so a change to it shows in both.
 */
#include "snippets/snippet_tree.h"

#include <QIcon>
#include <functional>

#include "foundation/icon_manager.h"

QString to_string(SnippetTreeElementType t) {
  return t == SnippetTreeElementType::CATEGORY ? QStringLiteral("CATEGORY") : QStringLiteral("SNIPPET");
}

SnippetTreeElement::SnippetTreeElement(QString key, SnippetTreeElementType element_type, QList<Ptr> sub_elements,
                                       std::optional<tavrixcore::SnippetMeta> snippet_meta)
    : TreeElement(),
      key(std::move(key)),
      element_type(element_type),
      sub_elements(std::move(sub_elements)),
      snippet_meta(std::move(snippet_meta)) {}

std::optional<QString> SnippetTreeElement::description() const {
  // A snippet element that was built without metadata gives no description either.
  if (element_type != SnippetTreeElementType::SNIPPET || !snippet_meta) return std::nullopt;
  return snippet_meta->short_desc;
}

SnippetTreeNode::SnippetTreeNode(SnippetTreeElement::Ptr ref, TreeNode* parent, int row)
    : TreeNodeOf(std::move(ref), parent, row) {
  // Inside this constructor the virtual call resolves to this class's own _get_children, so an
  // override in a further subclass would not be used here.
  sub_nodes = _get_children();
}

TreeNodeList SnippetTreeNode::_get_children() { return _nodes_for(element().sub_elements); }

const QList<SnippetTreeModel::Column>& SnippetTreeModel::_columns() const {
  // Built once and shared by all models; the order of the entries follows the COLUMN_INDEX
  // constants.
  static const QList<Column> columns{
      {HEADER_COLUMN_SNIPPET, [](const Element& e) -> QVariant { return e.key; }},
      {HEADER_COLUMN_DESC,
       [](const Element& e) -> QVariant {
         const auto d = e.description();
         return d ? QVariant(*d) : QVariant();
       }},
  };
  return columns;
}

QString SnippetTreeModel::search_text(const SnippetTreeElement& e) {
  if (e.element_type != SnippetTreeElementType::SNIPPET || !e.snippet_meta) return {};
  const QString sep = QStringLiteral("##");
  return sep + e.key + sep + e.snippet_meta->short_desc + sep + e.snippet_meta->long_desc;
}

QVariant SnippetTreeModel::_role_data(const Element& e, int column, int role) const {
  if (role == Qt::WhatsThisRole) return e.uuid + search_text(e);
  if (role != Qt::DecorationRole || column != COLUMN_INDEX_SNIPPET) return {};
  return e.element_type == SnippetTreeElementType::CATEGORY ? icons_glbl().folder_mini_icon()
                                                            : icons_glbl().snippets_icon();
}

QList<QModelIndex> SnippetTreeModel::find_by_text(const QString& text_to_search) const {
  QList<QModelIndex> hits;
  const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
    // The limit is tested at every level: once it is reached, the calls still pending further up
    // leave their loops too.
    for (int r = 0; r < rowCount(parent) && hits.size() < MAX_SEARCH_HITS; ++r) {
      const QModelIndex i = index(r, COLUMN_INDEX_SNIPPET, parent);
      const Element* e = _element_at(i);
      if (e && search_text(*e).contains(text_to_search, Qt::CaseInsensitive)) hits << i;
      // Children are visited whether or not their parent matched, which is how snippets inside
      // categories are reached.
      visit(i);
    }
  };
  visit(QModelIndex());
  return hits;
}
