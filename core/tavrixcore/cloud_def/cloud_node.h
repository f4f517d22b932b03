#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/cloud_def/cloud_instance_config.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/node_state.h"
#include "tavrixcore/cloud_def/node_system_stat.h"
#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

// Everything a refresh learns about a Cloud Worker.
struct CloudNodeData {
  QString uuid;
  QString instance_id;
  QString name;
  std::shared_ptr<CloudRegion> region;
  NodeState state = NodeState::PENDING;
  bool ready = false;
  QString version;
  CloudInstanceTypeDef instance_type_def;
  std::shared_ptr<CloudInstanceConfig> instance_config;
  std::optional<qint64> disk_total;
  std::optional<qint64> disk_free;
  std::optional<int> max_workers;
  QList<int> worker_id_list;
  std::optional<NodeSystemStat> system_stat;
  QString dns_address;
};

// A Cloud Worker. Shared (Ptr) and updated in place by refreshes, so a worker held by a tab stays
// current; every accessor takes the object's own short lock.
class CloudNode {
 public:
  explicit CloudNode(CloudNodeData data = {});
  virtual ~CloudNode();
  CloudNode(const CloudNode&) = delete;
  CloudNode& operator=(const CloudNode&) = delete;

  QString uuid() const;
  QString instance_id() const;
  QString name() const;
  std::shared_ptr<CloudRegion> region() const;
  NodeState state() const;
  bool ready() const;
  void set_ready(bool ready);
  bool is_active() const;  // PENDING, STARTING or RUNNING
  bool is_inactive() const;
  QString version() const;

  virtual bool is_k8s() const { return false; }
  virtual bool is_aws_ami() const { return false; }
  virtual bool is_local_container() const { return false; }
  bool can_start() const;
  bool can_stop() const;
  bool can_reboot() const;
  bool can_reset() const;
  bool can_be_terminated() const;

  CloudInstanceTypeDef instance_type_def() const;
  std::shared_ptr<CloudInstanceConfig> instance_config() const;
  std::optional<double> cpu_cores() const;
  std::optional<double> gpu_cores() const;
  std::optional<double> total_mem_gb() const;
  std::optional<double> free_mem_gb() const;
  std::optional<double> free_mem_percentage() const;
  std::optional<qint64> free_mem_bytes() const;
  std::optional<qint64> disk_total() const;
  std::optional<qint64> disk_free() const;
  std::optional<double> disk_free_percentage() const;
  std::optional<int> workers_count() const;
  std::optional<int> max_workers() const;
  std::optional<int> free_workers() const;
  QList<int> worker_id_list() const;
  void set_worker_id_list(const QList<int>& ids);
  std::optional<NodeSystemStat> system_stat() const;
  QString short_desc() const;  // "<name> (<instance type>, <region long name>)"
  QString dns_address() const;
  // (os pid, memory bytes) from the last statistics; none for an unknown id. Never I/O.
  std::pair<std::optional<qint64>, std::optional<qint64>> get_worker_stat(std::optional<int> worker_id) const;
  // Bearer token for the worker's pages; "" for workers that need none.
  virtual QString get_jwt_access_token() const { return QString(); }
  // The same without waiting for the service (the user-interface thread): the token in hand while it is valid,
  // renewed in the background when it is about to expire; "" while there is none.
  virtual QString get_cached_jwt_access_token() const { return QString(); }
  // Every field, for change detection: equal maps = unchanged worker.
  QVariantMap to_dict() const;

  CloudNodeData data() const;
  // A refresh: replaces the data, keeping what the application set (ready, worker ids) when asked.
  void update(const CloudNodeData& data, bool keep_app_fields = true);

 private:
  mutable TimedMutex mutex_{QStringLiteral("cloud node")};
  CloudNodeData d_;
};

}  // namespace tavrixcore
