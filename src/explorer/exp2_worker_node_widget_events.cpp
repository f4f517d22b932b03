/*
 * Relays three signals without arguments, each through a method that connects, one that
 * disconnects and one that emits. A subscriber keeps the handle it gets on connecting and gives it
 * back to the matching disconnector. Handlers in the emitting thread run before the on_ method
 * returns.
 */
#include "explorer/exp2_worker_node_widget_events.h"

QMetaObject::Connection Exp2WorkerNodeWidgetEvents::connect_worker_node_changed(const QObject* context,
                                                                                Handler handler) {
  // The context bounds the connection's life and sets the thread the handler runs in. Qt refuses a
  // null context, hence the fallback to this object.
  return connect(this, &Exp2WorkerNodeWidgetEvents::_on_worker_node_changed, context ? context : this,
                 std::move(handler));
}

void Exp2WorkerNodeWidgetEvents::disconnect_worker_node_changed(const QMetaObject::Connection& connection) {
  // A handle tests false when it was never connected or its connection has ended, so giving the
  // same one back twice does no harm.
  if (connection) disconnect(connection);
}

void Exp2WorkerNodeWidgetEvents::on_worker_node_changed() { emit _on_worker_node_changed(); }

QMetaObject::Connection Exp2WorkerNodeWidgetEvents::connect_launch_new_requested(const QObject* context,
                                                                                 Handler handler) {
  return connect(this, &Exp2WorkerNodeWidgetEvents::_on_launch_new_requested, context ? context : this,
                 std::move(handler));
}

void Exp2WorkerNodeWidgetEvents::disconnect_launch_new_requested(const QMetaObject::Connection& connection) {
  if (connection) disconnect(connection);
}

void Exp2WorkerNodeWidgetEvents::on_launch_new_requested() { emit _on_launch_new_requested(); }

QMetaObject::Connection Exp2WorkerNodeWidgetEvents::connect_reload_worker_node_requested(const QObject* context,
                                                                                         Handler handler) {
  return connect(this, &Exp2WorkerNodeWidgetEvents::_on_reload_worker_node_requested, context ? context : this,
                 std::move(handler));
}

void Exp2WorkerNodeWidgetEvents::disconnect_reload_worker_node_requested(const QMetaObject::Connection& connection) {
  if (connection) disconnect(connection);
}

void Exp2WorkerNodeWidgetEvents::on_reload_worker_node_requested() { emit _on_reload_worker_node_requested(); }
