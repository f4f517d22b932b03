#pragma once

#include <QObject>
#include <functional>

// The OK/Cancel row's presses. Subscribers keep the connection they were given and hand it back to disconnect.
class Exp2ActionButtonsWidgetEvents : public QObject {
  Q_OBJECT

 public:
  Exp2ActionButtonsWidgetEvents() = default;

  // A connection that is not (or no longer) connected is ignored.
  void disconnect_ok(const QMetaObject::Connection& connection);
  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_ok(const QObject* context, std::function<void()> handler);
  void on_ok();
  void disconnect_cancel(const QMetaObject::Connection& connection);
  QMetaObject::Connection connect_cancel(const QObject* context, std::function<void()> handler);
  void on_cancel();

 signals:
  void _on_ok();
  void _on_cancel();
};
