#pragma once

#include <QObject>
#include <functional>

// The Cloud Worker chooser's announcements, all without arguments: the chosen worker may have changed (after
// every refill and every pick of a worker), or the user picked "Start New Worker" or "Reload Workers".
class Exp2WorkerNodeWidgetEvents : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void()>;

  Exp2WorkerNodeWidgetEvents() = default;

  // The handler runs as long as context lives (null: as long as this object). A disconnector ignores a
  // connection that is not (or no longer) connected.
  QMetaObject::Connection connect_worker_node_changed(const QObject* context, Handler handler);
  void disconnect_worker_node_changed(const QMetaObject::Connection& connection);
  void on_worker_node_changed();
  QMetaObject::Connection connect_launch_new_requested(const QObject* context, Handler handler);
  void disconnect_launch_new_requested(const QMetaObject::Connection& connection);
  void on_launch_new_requested();
  QMetaObject::Connection connect_reload_worker_node_requested(const QObject* context, Handler handler);
  void disconnect_reload_worker_node_requested(const QMetaObject::Connection& connection);
  void on_reload_worker_node_requested();

 signals:
  void _on_worker_node_changed();
  void _on_launch_new_requested();
  void _on_reload_worker_node_requested();
};
