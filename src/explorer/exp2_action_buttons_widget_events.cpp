/*
 * Lets other objects subscribe to the OK and Cancel presses through plain functions: on_ok() and
 * on_cancel() emit the signals that run the connected handlers.
 */
#include "explorer/exp2_action_buttons_widget_events.h"

void Exp2ActionButtonsWidgetEvents::disconnect_ok(const QMetaObject::Connection& connection) {
  QObject::disconnect(connection);
}

QMetaObject::Connection Exp2ActionButtonsWidgetEvents::connect_ok(const QObject* context,
                                                                  std::function<void()> handler) {
  // Two std::function objects cannot be compared, so the returned connection is the handle for
  // removing just this handler. Dropping it leaves the handler attached until its context dies.
  return connect(this, &Exp2ActionButtonsWidgetEvents::_on_ok, context ? context : this, std::move(handler));
}

void Exp2ActionButtonsWidgetEvents::on_ok() { emit _on_ok(); }

void Exp2ActionButtonsWidgetEvents::disconnect_cancel(const QMetaObject::Connection& connection) {
  QObject::disconnect(connection);
}

QMetaObject::Connection Exp2ActionButtonsWidgetEvents::connect_cancel(const QObject* context,
                                                                      std::function<void()> handler) {
  return connect(this, &Exp2ActionButtonsWidgetEvents::_on_cancel, context ? context : this, std::move(handler));
}

void Exp2ActionButtonsWidgetEvents::on_cancel() { emit _on_cancel(); }
