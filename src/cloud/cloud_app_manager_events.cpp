/*
 * Relays changes of sign-ins, regions and worker lists as Qt signals, so the announcing code need
 * not know its listeners. Subscribing returns a connection that the matching disconnect call
 * accepts later.
 */
#include "cloud/cloud_app_manager_events.h"

void CloudAppManagerEvents::on_k8s_config_changed() { emit _on_k8s_config_changed(); }

QMetaObject::Connection CloudAppManagerEvents::connect_regions_changed(const QObject* context,
                                                                       std::function<void()> handler) {
  // The context bounds the subscription: Qt drops the connection when that object is destroyed, so
  // the handler cannot run after it.
  return connect(this, &CloudAppManagerEvents::_on_regions_changed, context, std::move(handler));
}

void CloudAppManagerEvents::disconnect_regions_changed(const QMetaObject::Connection& connection) {
  if (connection) disconnect(connection);
}

void CloudAppManagerEvents::on_regions_changed() { emit _on_regions_changed(); }

QMetaObject::Connection CloudAppManagerEvents::connect_cloud_nodes_changed(
    const QObject* context, std::function<void(const RegionPtr&)> handler) {
  return connect(this, &CloudAppManagerEvents::_on_cloud_nodes_changed, context, std::move(handler));
}

void CloudAppManagerEvents::disconnect_cloud_nodes_changed(const QMetaObject::Connection& connection) {
  // A default-constructed connection is skipped, so callers may disconnect without ever having
  // subscribed.
  if (connection) disconnect(connection);
}

void CloudAppManagerEvents::on_cloud_nodes_changed(const RegionPtr& region) { emit _on_cloud_nodes_changed(region); }
