#pragma once

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>

#include "explorer/exp2_conn_tree_widget_events.h"
#include "models/explore_conn_tree_element.h"

class TVXTreeView;
class Ui_ExplorerConnTreeForm;
namespace tavrixcore {
class Logger;
}

// The explorer's left pane: a tree of regions, key folders and defined connections. It is handed finished
// root elements, keeps the selected row across a rebind (by element uuid) and reports clicks and
// context-menu requests as the row's element.
class Exp2ConnTreeWidget : public QWidget {
  Q_OBJECT

 public:
  using ElementPtr = ExploreConnTreeElement::Ptr;

  explicit Exp2ConnTreeWidget(QWidget* parent);
  ~Exp2ConnTreeWidget() override;

  // A new model over elements, every branch expanded, the previously selected row selected again.
  void bind_conn_tree(const QList<ElementPtr>& elements);
  // Selects the first row (depth-first) whose element has conn_uuid, without moving the current index.
  // Nothing happens when no row has it or no tree was bound yet.
  void mark_as_selected(const QString& conn_uuid);
  // Region of the element at the view's current index; null when there is none.
  ExploreConnTreeElement::RegionPtr current_region() const;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerConnTreeForm> ui;
  TVXTreeView* conn_tree_view = nullptr;
  std::unique_ptr<Exp2ConnTreeWidgetEvents> events;

 private:
  void _create_tree_view();
  void _create_event_handlers();
  void _on_tree_view_item_click(const QModelIndex& index);
  void _on_tree_view_item_right_clicked(const QPoint& pos);
};
