#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrixcore {
class CloudRegion;
}

// The Cloud Worker manager's announcements: the service sign-ins, the region list, one region's workers.
// Only the manager's change handling emits them.
class CloudAppManagerEvents : public QObject {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  CloudAppManagerEvents() = default;

  void on_k8s_config_changed();
  // Connections run in the context's thread and end with the context.
  QMetaObject::Connection connect_regions_changed(const QObject* context, std::function<void()> handler);
  // A handler that is not connected (or no longer) is ignored.
  void disconnect_regions_changed(const QMetaObject::Connection& connection);
  void on_regions_changed();
  QMetaObject::Connection connect_cloud_nodes_changed(const QObject* context,
                                                      std::function<void(const RegionPtr&)> handler);
  void disconnect_cloud_nodes_changed(const QMetaObject::Connection& connection);
  void on_cloud_nodes_changed(const RegionPtr& region);

 signals:
  void _on_k8s_config_changed();
  void _on_regions_changed();
  void _on_cloud_nodes_changed(const CloudAppManagerEvents::RegionPtr& region);
};

// When the user was last warned that one worker runs low on capacity.
struct CloudNodeState {
  explicit CloudNodeState(QString instance_id_in = {}) : instance_id(std::move(instance_id_in)) {}

  QString instance_id;
  std::optional<QDateTime> last_warned_on_low_capacity;
};
