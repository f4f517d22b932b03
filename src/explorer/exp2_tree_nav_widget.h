#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "explorer/exp2_tree_nav_widget_events.h"
#include "models/tvx_directory_tree_element.h"

class Ui_TreeViewNavForm;
class TVXTreeView;
class TVXDirectoryTreeModel;
namespace tavrixcore {
class Logger;
}

// The lazy file tree of a file-like page. Shows the elements a tree manager binds, asks for a folder's
// children the first time it is expanded, and reports clicks and double-clicks. Knows no source.
class Exp2TreeNavWidget : public QWidget {
  Q_OBJECT

 public:
  using ElementPtr = TVXDirectoryTreeElement::Ptr;

  explicit Exp2TreeNavWidget(QWidget* parent);
  ~Exp2TreeNavWidget() override;

  void hide();
  void display();

  // The current item's element; none without a current item, without a model, or on a disabled row.
  ElementPtr selected_element() const;
  // The folder element whose row holds `element`'s row; none for a top-level row or an unknown element.
  ElementPtr parent_element(const ElementPtr& element) const;
  // Without a parent the elements become the new top level; with one, the children of that folder element.
  // A listing for a folder that is no longer in the tree (a refresh came between) is dropped: false.
  bool bind_elements(const QList<ElementPtr>& elements,
                     const std::optional<QString>& parent_element_uuid = std::nullopt);
  // The first top-level element's prefix, or "/" when there is none or it is empty.
  QString root_path() const;
  // Expands the element whose key is `path` (listing it first when needed); false when it is not in the tree.
  bool go_to_path(const QString& path);
  void scroll_to_path(const QString& path);
  // Removes the row of the element with that key, and everything under it, from the tree.
  void delete_element(const QString& key);
  void set_total_rows(const QString& key, std::optional<qint64> total_rows);

  TVXDirectoryTreeModel* model() const;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_TreeViewNavForm> ui;
  TVXTreeView* navigate_tree_view = nullptr;
  std::unique_ptr<Exp2TreeNavWidgetEvents> events;

 private:
  void _create_tree_view();
  void _create_event_handlers();
  void _on_tree_view_item_double_click(const QModelIndex& index);
  void _on_tree_view_expand(const QModelIndex& index);
  void _load_elements(const QString& prefix, const QString& element_uuid);
  void _item_selected(const ElementPtr& element);
  void _on_tree_view_item_click(const QModelIndex& index);
  void _resize_columns_to_navigate_tree_view_contents();
  std::optional<QModelIndex> _find_by_key(const QString& key) const;
};
