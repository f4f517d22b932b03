/*
 * Direct connections run the handlers inside on_explore2_ok, on the emitting thread, before that
 * call returns to its caller.
 */
#include "explorer/exp2_tab_events.h"

QMetaObject::Connection Exp2TabEvents::connect_explore2_ok(std::function<void(const ResultPtr&)> handler) {
  return connect(this, &Exp2TabEvents::_on_explore2_ok, this, std::move(handler), Qt::DirectConnection);
}

void Exp2TabEvents::on_explore2_ok(const ResultPtr& explore2_result) { emit _on_explore2_ok(explore2_result); }
