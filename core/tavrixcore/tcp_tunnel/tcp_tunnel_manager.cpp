/*
 * Keeps records of local ports that lead to worker page services and starts a service when no
 * record fits. A request checks its arguments, looks for a stored record, then asks the API
 * manager to start the service and stores the port and token it gets back. The record list is
 * shared state behind one timed mutex, which is not held while a service starts.
 */
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

#include <QHostAddress>
#include <QTcpServer>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

TCPTunnelManager::TCPTunnelManager(bool is_dark_mode) : is_dark_mode_(is_dark_mode) {}

QMap<QString, int> TCPTunnelManager::known_service_ports() {
  return {{QStringLiteral("jupyter_lab"), 8888}, {QStringLiteral("mlflow"), 5000}, {QStringLiteral("airflow"), 8080}};
}

std::pair<std::optional<int>, std::optional<QVariantMap>> TCPTunnelManager::get_or_start_known_service(
    const QString& svc_name, std::shared_ptr<CloudNode> node, bool auto_start_after_failure,
    bool singleton_service_per_node) {
  if (!node) throw InvalidInputError(QStringLiteral("No Cloud Worker given for service %1").arg(svc_name));
  // Just the name is tested here; the port in the tunnel comes from the start call, not from this
  // table.
  if (!known_service_ports().contains(svc_name))
    throw InvalidInputError(QStringLiteral("Unknown worker service: %1").arg(svc_name));
  const QString instance_id = node->instance_id();
  if (singleton_service_per_node) {
    // The lock ends with this block: add_tunnel takes the same mutex later, and the slow start
    // must not block other callers.
    TimedLock lock(mutex_);
    for (const TCPTunnel& t : tunnels_)
      if (t.instance_id == instance_id && t.svc_name == svc_name) return {t.local_port, t.options};
  }
  // One try, or two with auto_start_after_failure; a failed try logs a warning and goes on without
  // a pause.
  for (int attempt = 0; attempt < (auto_start_after_failure ? 2 : 1); ++attempt) {
    auto [port, token, r] = api_manager_glbl().start_node_service(node, svc_name);
    if (!r.success) {
      log_manager_glbl().get_logger().warning(
          QStringLiteral("Could not start %1 on %2: %3").arg(svc_name, node->name(), r.msgs_text()));
      continue;
    }
    TCPTunnel t;
    t.svc_name = svc_name;
    t.instance_id = instance_id;
    t.local_port = port;
    if (token) t.options = QVariantMap{{QStringLiteral("token"), *token}};
    add_tunnel(t);
    return {t.local_port, t.options};
  }
  return {std::nullopt, std::nullopt};
}

void TCPTunnelManager::disconnect_all_tcp_tunnels(std::optional<QString> instance_id) {
  try {
    TimedLock lock(mutex_);
    if (!instance_id) {
      tunnels_.clear();
      return;
    }
    tunnels_.removeIf([&](const TCPTunnel& t) { return t.instance_id == *instance_id; });
  } catch (...) {
    // Shut-down paths call this; a lock time-out leaves the records to process exit.
  }
}

void TCPTunnelManager::add_tunnel(const TCPTunnel& tunnel) {
  TimedLock lock(mutex_);
  // Removing first keeps at most one record per worker and service, so a restart replaces the old
  // port and token.
  tunnels_.removeIf(
      [&](const TCPTunnel& t) { return t.instance_id == tunnel.instance_id && t.svc_name == tunnel.svc_name; });
  tunnels_.append(tunnel);
}

QList<TCPTunnel> TCPTunnelManager::tunnels() const {
  TimedLock lock(mutex_);
  return tunnels_;
}

QStringList TCPTunnelManager::get_used_port_service_names() {
  QStringList used;
  const QMap<QString, int> ports = known_service_ports();
  for (auto it = ports.cbegin(); it != ports.cend(); ++it) {
    QTcpServer probe;
    // A failed bind counts as used whatever its cause; a successful one is released at once by
    // close().
    if (!probe.listen(QHostAddress::LocalHost, static_cast<quint16>(it.value()))) used << it.key();
    probe.close();
  }
  return used;
}

}  // namespace tavrixcore
