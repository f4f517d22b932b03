/*
 * Relays four coordinator announcements as Qt signals: each on_ method emits its signal at once,
 * and the matching connect_ method ties a handler to that signal. Nothing is stored, so a handler
 * connected after an emission does not receive it. A caller can end one subscription through the
 * returned connection, or all of them through disconnect_all.
 */
#include "explorer/exp2_widget_mgr_events.h"

QMetaObject::Connection Exp2WidgetMgrEvents::connect_ok(const QObject* context,
                                                        std::function<void(const ResultPtr&)> handler) {
  // Qt refuses a functor connection whose context is null, so this object stands in. The context
  // also sets the thread in which the handler runs.
  return connect(this, &Exp2WidgetMgrEvents::_on_ok, context ? context : this, std::move(handler));
}

void Exp2WidgetMgrEvents::on_ok(const ResultPtr& explore2_result) { emit _on_ok(explore2_result); }

QMetaObject::Connection Exp2WidgetMgrEvents::connect_cancel(const QObject* context, std::function<void()> handler) {
  return connect(this, &Exp2WidgetMgrEvents::_on_cancel, context ? context : this, std::move(handler));
}

void Exp2WidgetMgrEvents::on_cancel() { emit _on_cancel(); }

QMetaObject::Connection Exp2WidgetMgrEvents::connect_current_connection_mgr_changed(const QObject* context,
                                                                                    std::function<void()> handler) {
  return connect(this, &Exp2WidgetMgrEvents::_on_current_connection_mgr_changed, context ? context : this,
                 std::move(handler));
}

void Exp2WidgetMgrEvents::on_current_connection_mgr_changed() { emit _on_current_connection_mgr_changed(); }

QMetaObject::Connection Exp2WidgetMgrEvents::connect_new_connection_request(
    const QObject* context, std::function<void(const RegionPtr&)> handler) {
  return connect(this, &Exp2WidgetMgrEvents::_on_new_connection_request, context ? context : this, std::move(handler));
}

void Exp2WidgetMgrEvents::on_new_connection_request(const RegionPtr& region) {
  emit _on_new_connection_request(region);
}

void Exp2WidgetMgrEvents::disconnect_all() {
  // The null receiver and method act as wildcards, so handlers go whatever their context. Naming
  // each signal leaves QObject's own signals, such as destroyed, connected.
  disconnect(this, &Exp2WidgetMgrEvents::_on_ok, nullptr, nullptr);
  disconnect(this, &Exp2WidgetMgrEvents::_on_cancel, nullptr, nullptr);
  disconnect(this, &Exp2WidgetMgrEvents::_on_current_connection_mgr_changed, nullptr, nullptr);
  disconnect(this, &Exp2WidgetMgrEvents::_on_new_connection_request, nullptr, nullptr);
}
