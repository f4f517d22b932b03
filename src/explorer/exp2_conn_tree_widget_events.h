#pragma once

#include <QObject>
#include <functional>

#include "models/explore_conn_tree_element.h"

// Clicks and context-menu requests on rows of the explorer's connection tree, as the row's element.
class Exp2ConnTreeWidgetEvents : public QObject {
  Q_OBJECT

 public:
  using ElementPtr = ExploreConnTreeElement::Ptr;
  using Handler = std::function<void(const ElementPtr&)>;

  Exp2ConnTreeWidgetEvents() = default;

  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_conn_tree_item_clicked(const QObject* context, Handler handler);
  // A connection that is not (or no longer) connected is ignored.
  void disconnect_conn_tree_item_clicked(const QMetaObject::Connection& connection);
  void on_conn_tree_item_clicked(const ElementPtr& tree_element);
  QMetaObject::Connection connect_conn_tree_item_right_clicked(const QObject* context, Handler handler);
  void on_conn_tree_item_right_clicked(const ElementPtr& tree_element);

 signals:
  void _on_conn_tree_item_clicked(const Exp2ConnTreeWidgetEvents::ElementPtr& tree_element);
  void _on_conn_tree_item_right_clicked(const Exp2ConnTreeWidgetEvents::ElementPtr& tree_element);
};
