#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <atomic>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "tavrixcore/api_k8s/k8s_node_record.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/launch_node_args.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

class CloudNode;
class CloudRegion;
class K8sConfig;
class K8sConsoleClient;
class K8sRegion;

// The Cloud Workers of Kubernetes-hosted service regions: everything goes through the service's console
// (one client per sign-in, so its access token is reused), nothing through local files. Keeps the last record
// of each worker (its address) and each worker's token, renewed a minute before it expires. Thread-safe; every
// call but the cached reads is slow (background jobs).
class K8sServiceBackend {
 public:
  static constexpr int TOKEN_RENEW_AHEAD_S = 60;

  K8sServiceBackend() = default;
  ~K8sServiceBackend();
  K8sServiceBackend(const K8sServiceBackend&) = delete;
  K8sServiceBackend& operator=(const K8sServiceBackend&) = delete;
  // Starts no renewal from now on, cancels the running ones (their service requests end early) and joins them.
  void shut_down();

  // The console client of the region's current sign-in; null for a region that is not a service region.
  std::shared_ptr<K8sConsoleClient> client(const std::shared_ptr<CloudRegion>& region);

  // A refused sign-in sets is_unauthorized.
  std::pair<QList<K8sNodeRecord>, OPResult> list_nodes(const std::shared_ptr<CloudRegion>& region);
  std::pair<K8sNodeRecord, OPResult> get_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);
  std::pair<QList<CloudInstanceTypeDef>, OPResult> list_instance_types(const std::shared_ptr<CloudRegion>& region);
  std::pair<QList<InstanceTemplate>, OPResult> list_instance_templates(const std::shared_ptr<CloudRegion>& region);
  std::pair<K8sNodeRecord, OPResult> launch_node(const LaunchNodeArgs& a, const QString& name);
  // reboot = true reboots a running worker; a stop is refused (service workers are only terminated).
  OPResult start_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id, bool reboot);
  OPResult stop_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);
  OPResult terminate_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);
  OPResult replicate_node(const std::shared_ptr<CloudNode>& source, const std::shared_ptr<CloudNode>& target);

  // The last record the service gave of the worker (by node uuid).
  std::optional<K8sNodeRecord> record(const QString& node_uuid) const;
  void remember(const K8sNodeRecord& record);

  // The worker's current token, fetched again when it expires within TOKEN_RENEW_AHEAD_S; "" and the failure
  // when the service gives none.
  std::pair<QString, OPResult> worker_token(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);
  // Never calls the service (the user-interface thread): the cached token while it has not expired, else "";
  // when it is missing or expires within TOKEN_RENEW_AHEAD_S, one renewal at a time runs in the background.
  QString cached_worker_token(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);

 private:
  struct CachedClient {
    std::weak_ptr<K8sConfig> config;  // the sign-in the client was made for
    std::shared_ptr<K8sConsoleClient> client;
  };
  struct CachedToken {
    QString token;
    QDateTime expires_at;
  };
  struct Renewal {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Joins the renewals that have ended; under mutex_.
  void reap_renewals();
  static QString token_key(const std::shared_ptr<CloudRegion>& region, const QString& instance_id);

  mutable TimedMutex mutex_{QStringLiteral("k8s service back end")};
  QMap<QString, CachedClient> clients_;   // region hash key -> client
  QMap<QString, K8sNodeRecord> records_;  // node uuid -> record
  QMap<QString, CachedToken> tokens_;     // region hash key + instance id -> token
  QSet<QString> renewing_;                // token keys with a background renewal under way
  std::list<Renewal> renewals_;           // background renewals, joined at shut-down
  std::atomic<bool> stopping_{false};
};

}  // namespace tavrixcore
