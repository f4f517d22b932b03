#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <optional>

#include "models/tree_model_of.h"
#include "models/tree_node_of.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

enum class SnippetTreeElementType : int { CATEGORY = 0, SNIPPET };
QString to_string(SnippetTreeElementType t);

// A category of the snippet library (its sub-folder) or one snippet of it.
class SnippetTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<SnippetTreeElement>;

  SnippetTreeElement(QString key, SnippetTreeElementType element_type, QList<Ptr> sub_elements = {},
                     std::optional<tavrixcore::SnippetMeta> snippet_meta = std::nullopt);

  // The snippet's short description; none for a category.
  std::optional<QString> description() const;

  QString key;
  SnippetTreeElementType element_type;
  QList<Ptr> sub_elements;
  std::optional<tavrixcore::SnippetMeta> snippet_meta;
};

class SnippetTreeNode : public TreeNodeOf<SnippetTreeElement, SnippetTreeNode> {
 public:
  SnippetTreeNode(SnippetTreeElement::Ptr ref, TreeNode* parent, int row);

 protected:
  TreeNodeList _get_children() override;
};

// The library in two columns, Snippet and Description. The what's-this text of an item starts with its uuid
// (for find_by_uuid); a snippet's continues with "##" name "##" short "##" long description.
class SnippetTreeModel : public TreeModelOf<SnippetTreeNode> {
  Q_OBJECT
 public:
  static constexpr int COLUMN_COUNT = 2;
  static constexpr int COLUMN_INDEX_SNIPPET = 0;
  static constexpr int COLUMN_INDEX_DESC = 1;
  static constexpr int MAX_SEARCH_HITS = 100;
  inline static const QString HEADER_COLUMN_SNIPPET = QStringLiteral("Snippet");
  inline static const QString HEADER_COLUMN_DESC = QStringLiteral("Description");

  using TreeModelOf::TreeModelOf;

  // Column-0 indexes, in tree order (an item before its children), of at most MAX_SEARCH_HITS items whose
  // search text contains text_to_search, letter case ignored. The search text is the what's-this text without
  // its leading uuid, so an identifier never matches and a category (whose text is its uuid alone) never does.
  QList<QModelIndex> find_by_text(const QString& text_to_search) const;

  static QString search_text(const SnippetTreeElement& e);

 protected:
  const QList<Column>& _columns() const override;
  QVariant _role_data(const Element& e, int column, int role) const override;
};
