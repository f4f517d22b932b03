/*
 * Relays the tree widget's load, selection, double-click and completion events to handlers as Qt
 * signals. A handler connected with a context goes away when that object is destroyed; with a null
 * context it lasts as long as this object. The connections use Qt's automatic type, so a handler
 * runs during the emit when its context lives in the emitting thread, and is queued otherwise.
 */
#include "explorer/exp2_tree_nav_widget_events.h"

QMetaObject::Connection Exp2TreeNavWidgetEvents::connect_load_elements(const QObject* context, LoadHandler handler) {
  return connect(this, &Exp2TreeNavWidgetEvents::_on_load_elements, context ? context : this, std::move(handler));
}

void Exp2TreeNavWidgetEvents::on_load_elements(const QString& prefix, const QString& element_uuid) {
  emit _on_load_elements(prefix, element_uuid);
}

// Cuts the one connection whose handle was returned by connect_nav_element_selected; other
// handlers of the signal stay connected.
void Exp2TreeNavWidgetEvents::disconnect_nav_element_selected(const QMetaObject::Connection& connection) {
  QObject::disconnect(connection);
}

// Keep the returned handle if the handler has to be removed before its context is destroyed.
QMetaObject::Connection Exp2TreeNavWidgetEvents::connect_nav_element_selected(const QObject* context,
                                                                              ElementHandler handler) {
  return connect(this, &Exp2TreeNavWidgetEvents::_on_nav_element_selected, context ? context : this,
                 std::move(handler));
}

void Exp2TreeNavWidgetEvents::on_nav_element_selected(const ElementPtr& selected_element) {
  emit _on_nav_element_selected(selected_element);
}

void Exp2TreeNavWidgetEvents::disconnect_nav_element_double_clicked(const QMetaObject::Connection& connection) {
  QObject::disconnect(connection);
}

QMetaObject::Connection Exp2TreeNavWidgetEvents::connect_nav_element_double_clicked(const QObject* context,
                                                                                    ElementHandler handler) {
  return connect(this, &Exp2TreeNavWidgetEvents::_on_nav_element_double_clicked, context ? context : this,
                 std::move(handler));
}

void Exp2TreeNavWidgetEvents::on_nav_element_double_clicked(const ElementPtr& selected_element) {
  emit _on_nav_element_double_clicked(selected_element);
}

QMetaObject::Connection Exp2TreeNavWidgetEvents::connect_load_completed(const QObject* context,
                                                                        std::function<void()> handler) {
  return connect(this, &Exp2TreeNavWidgetEvents::_on_load_completed, context ? context : this, std::move(handler));
}

void Exp2TreeNavWidgetEvents::on_load_completed() { emit _on_load_completed(); }
