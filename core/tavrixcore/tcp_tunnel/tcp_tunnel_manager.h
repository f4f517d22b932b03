#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"

namespace tavrixcore {

class CloudNode;

// The process's tunnels to worker page services (one manager per process, made by the application).
class TCPTunnelManager {
 public:
  explicit TCPTunnelManager(bool is_dark_mode);

  bool is_dark_mode() const { return is_dark_mode_; }

  // (local port, options) of the worker's page service, starting it when needed; (none, none) when it cannot
  // be started (logged). Slow: background jobs only. Throws InvalidInputError for an unknown service or a
  // missing worker.
  std::pair<std::optional<int>, std::optional<QVariantMap>> get_or_start_known_service(
      const QString& svc_name, std::shared_ptr<CloudNode> node, bool auto_start_after_failure = false,
      bool singleton_service_per_node = true);
  // Forgets the tunnels of one worker (all when none). Never throws.
  void disconnect_all_tcp_tunnels(std::optional<QString> instance_id = {});

  // Records a tunnel the worker connection opened.
  void add_tunnel(const TCPTunnel& tunnel);
  QList<TCPTunnel> tunnels() const;

  // Known services and their fixed local ports: "jupyter_lab" 8888, "mlflow" 5000, "airflow" 8080.
  static QMap<QString, int> known_service_ports();
  // Names of the known services whose fixed port cannot be bound on 127.0.0.1.
  static QStringList get_used_port_service_names();

 private:
  bool is_dark_mode_;
  mutable TimedMutex mutex_{QStringLiteral("tcp tunnels")};
  QList<TCPTunnel> tunnels_;
};

}  // namespace tavrixcore
