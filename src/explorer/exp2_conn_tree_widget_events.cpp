/*
 * Carries row clicks and context-menu requests from the tree widget to its listeners as Qt
 * signals. A null context falls back to this object, so a connection lasts no longer than the
 * events object itself.
 */
#include "explorer/exp2_conn_tree_widget_events.h"

QMetaObject::Connection Exp2ConnTreeWidgetEvents::connect_conn_tree_item_clicked(const QObject* context,
                                                                                 Handler handler) {
  // The returned handle is the only way to drop this one handler early, since a std::function
  // cannot be named in a later disconnect.
  return connect(this, &Exp2ConnTreeWidgetEvents::_on_conn_tree_item_clicked, context ? context : this,
                 std::move(handler));
}

void Exp2ConnTreeWidgetEvents::disconnect_conn_tree_item_clicked(const QMetaObject::Connection& connection) {
  // The handle identifies the connection by itself, so the static QObject call suffices.
  QObject::disconnect(connection);
}

void Exp2ConnTreeWidgetEvents::on_conn_tree_item_clicked(const ElementPtr& tree_element) {
  emit _on_conn_tree_item_clicked(tree_element);
}

QMetaObject::Connection Exp2ConnTreeWidgetEvents::connect_conn_tree_item_right_clicked(const QObject* context,
                                                                                       Handler handler) {
  return connect(this, &Exp2ConnTreeWidgetEvents::_on_conn_tree_item_right_clicked, context ? context : this,
                 std::move(handler));
}

void Exp2ConnTreeWidgetEvents::on_conn_tree_item_right_clicked(const ElementPtr& tree_element) {
  emit _on_conn_tree_item_right_clicked(tree_element);
}
