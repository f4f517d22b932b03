/*
 * Forwards a page's two announcements through Qt signals, with a null context replaced by this
 * object so that each handler always has an owner that ends its connection.
 */
#include "explorer/exp2_conn_mgr_events.h"

QMetaObject::Connection Exp2ConnMgrEvents::connect_connection_ok(const QObject* context, Handler handler) {
  return connect(this, &Exp2ConnMgrEvents::_on_connection_ok, context ? context : this, std::move(handler));
}

void Exp2ConnMgrEvents::on_connection_ok(Exp2ConnMgr* conn_mgr) { emit _on_connection_ok(conn_mgr); }

QMetaObject::Connection Exp2ConnMgrEvents::connect_connection_cancel(const QObject* context, Handler handler) {
  return connect(this, &Exp2ConnMgrEvents::_on_connection_cancel, context ? context : this, std::move(handler));
}

void Exp2ConnMgrEvents::on_connection_cancel(Exp2ConnMgr* conn_mgr) { emit _on_connection_cancel(conn_mgr); }
