#pragma once

#include <QMetaType>
#include <QObject>
#include <functional>

class Exp2ConnMgr;
Q_DECLARE_OPAQUE_POINTER(Exp2ConnMgr*)

// A source page's announcements to the explorer: a choice was made (the page's explore2_result holds it), or
// the page was cancelled. Each carries the emitting page.
class Exp2ConnMgrEvents : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(Exp2ConnMgr*)>;

  Exp2ConnMgrEvents() = default;

  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_connection_ok(const QObject* context, Handler handler);
  void on_connection_ok(Exp2ConnMgr* conn_mgr);
  QMetaObject::Connection connect_connection_cancel(const QObject* context, Handler handler);
  void on_connection_cancel(Exp2ConnMgr* conn_mgr);

 signals:
  void _on_connection_ok(Exp2ConnMgr* conn_mgr);
  void _on_connection_cancel(Exp2ConnMgr* conn_mgr);
};
