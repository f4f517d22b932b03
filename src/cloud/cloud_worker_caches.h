#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "cloud/cloud_app_manager_events.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/core_def/timed_mutex.h"

// The Cloud Worker manager's per-region caches, each behind its own lock: the image templates and instance types
// last loaded, the worker list last announced, and each worker's low-capacity warning record.
class CloudWorkerCaches {
 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;

  // A worker as it was announced: its record and the compared state copied at that moment (records are
  // updated in place by refreshes and operations).
  struct AnnouncedNode {
    NodePtr node;
    QString instance_id;
    QVariantMap dict;
    bool ready = false;
  };

  // Null when the region has no entry.
  std::optional<QList<tavrixcore::InstanceTemplate>> get_instance_templates(const RegionPtr& region);
  void set_instance_templates(const RegionPtr& region, const QList<tavrixcore::InstanceTemplate>& templates);
  std::optional<QList<tavrixcore::CloudInstanceTypeDef>> get_instance_types(const RegionPtr& region);
  void set_instance_types(const RegionPtr& region, const QList<tavrixcore::CloudInstanceTypeDef>& types);
  // The stored record, or a new one (not stored) when the worker has none.
  CloudNodeState get_cloud_node_state(const QString& instance_id);
  void update_cloud_node_state(const CloudNodeState& state);
  // The workers last announced for the region; null before its first announcement.
  std::optional<QList<AnnouncedNode>> _get_cached_nodes(const RegionPtr& region);
  void _set_region_nodes_hashset(const RegionPtr& region, const QList<AnnouncedNode>& nodes);

 private:
  friend class TestCloudAppManager;

  QMap<QString, QList<tavrixcore::InstanceTemplate>> _instance_template_holder;
  tavrixcore::TimedMutex _instance_template_holder_lock{QStringLiteral("instance templates")};
  QMap<QString, QList<tavrixcore::CloudInstanceTypeDef>> _instance_type_holder;
  tavrixcore::TimedMutex _instance_type_holder_lock{QStringLiteral("instance types")};
  QMap<QString, QList<AnnouncedNode>> _region_nodes_hashset;
  tavrixcore::TimedMutex _region_nodes_hashset_lock{QStringLiteral("announced workers")};
  QList<CloudNodeState> _cloud_node_state_list;
  tavrixcore::TimedMutex _cloud_node_state_list_lock{QStringLiteral("worker states")};
};
