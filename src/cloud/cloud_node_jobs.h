#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_k8s/cluster_definition.h"
#include "tavrixcore/cloud_def/cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instance_config.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"

// Re-reads one region's worker list into the core's cloud manager. An AWS region needs AWS credentials;
// without them the job fails ("no default AWS account") without asking the cloud.
class RefreshNodesThread : public TVXThread {
  Q_OBJECT

 public:
  static inline const QString NO_AWS_ACCOUNT = QStringLiteral("no default AWS account");

  RefreshNodesThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                     std::shared_ptr<tavrixcore::CloudAuth> cloud_auth = {}, const QString& username = {},
                     std::optional<QDateTime> auto_refresh_until = {}, std::optional<int> initial_sleep = {},
                     bool pop_up_error = true, const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  QString username;
  std::optional<QDateTime> auto_refresh_until;
  std::optional<int> initial_sleep;
  bool pop_up_error = true;

 protected:
  void _run() override;
};

// Lists a region's image templates, then its instance types. The first listing that fails is the outcome;
// each list stays null until its listing answered. popup is kept for the owner.
class GetInstanceTemplatesThread : public TVXThread {
  Q_OBJECT

 public:
  GetInstanceTemplatesThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                             std::shared_ptr<tavrixcore::CloudAuth> cloud_auth = {}, bool is_public = true,
                             bool popup = true, const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  bool is_public = true;
  bool popup = true;
  std::optional<QList<tavrixcore::InstanceTemplate>> instance_templates;
  std::optional<QList<tavrixcore::CloudInstanceTypeDef>> instance_types;

 protected:
  void _run() override;
};

// Asks every Kubernetes-hosted service region for its cluster and takes over the cluster names and the current
// refresh token. k8s_config_list holds, in region order, a refreshed copy of each region's sign-in (unchanged
// for a region whose request failed); the regions' own records are left to the owner. Any failed region makes
// the outcome a failure (the first one's). The two flags are kept for the owner.
class RefreshK8sConfigThread : public TVXThread {
  Q_OBJECT

 public:
  explicit RefreshK8sConfigThread(QObject* parent, bool refresh_nodes_after_completed = false, bool popup = true);

  bool refresh_nodes_after_completed = false;
  bool popup = true;
  QList<std::shared_ptr<tavrixcore::K8sConfig>> k8s_config_list;

 protected:
  struct ClusterAnswer {
    tavrixcore::ClusterDefinition definition;
    tavrixcore::OPResult result;
    std::optional<QString> refresh_token;  // current after the request
  };
  // One region's request through its console client.
  virtual ClusterAnswer _get_cluster_definition(const std::shared_ptr<tavrixcore::K8sRegion>& region);
  void _run() override;
};

// Finds the worker a defined connection should use: the worker it names, whatever its state, else the region's
// next ready worker (null when none). A failed refresh of the region's worker list is the outcome.
class GetNextReadyNodeThread : public TVXThread {
  Q_OBJECT

 public:
  GetNextReadyNodeThread(QObject* parent, std::shared_ptr<tavrixcore::DefinedConnection> defined_conn,
                         const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::DefinedConnection> defined_conn;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudNode> node;

 protected:
  void _run() override;
};

// Launches an AWS worker; node stays null until the launch answered.
class LaunchNodeThread : public TVXThread {
  Q_OBJECT

 public:
  LaunchNodeThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                   std::shared_ptr<tavrixcore::CloudAuth> cloud_auth,
                   tavrixcore::CloudInstanceTypeDef instance_type_def,
                   std::shared_ptr<tavrixcore::CloudInstanceConfig> instance_config, const QString& username = {},
                   bool wait_until_cloud_provider_ready = false, const QString& success_msg = {},
                   const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  tavrixcore::CloudInstanceTypeDef instance_type_def;
  std::shared_ptr<tavrixcore::CloudInstanceConfig> instance_config;
  QString username;
  bool wait_until_cloud_provider_ready = false;
  std::shared_ptr<tavrixcore::CloudNode> node;

 protected:
  void _run() override;
};

// Waits until a launched, started or rebooted worker answers. A worker that did not get ready is a failure
// whose message names it.
class WaitNodeUntilReadyThread : public TVXThread {
  Q_OBJECT

 public:
  static inline const QString NOT_READY_MSG =
      QStringLiteral("Cloud Worker did not get ready, please try again later: ");

  WaitNodeUntilReadyThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region, const QString& instance_id,
                           std::shared_ptr<tavrixcore::CloudAuth> cloud_auth = {}, const QString& username = {},
                           const QString& node_name = {}, std::optional<int> initial_wait_secs = {},
                           bool wait_until_cloud_provider_ready = false, const QString& success_msg = {},
                           const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  QString instance_id;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  QString username;
  QString node_name;
  std::optional<int> initial_wait_secs;
  bool wait_until_cloud_provider_ready = false;

 protected:
  void _run() override;
};

// Starts or reboots a worker; a start the cloud refuses is a failure.
class StartNodeThread : public TVXThread {
  Q_OBJECT

 public:
  StartNodeThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& instance_id,
                  const QString& user_name, const QString& node_name = {}, bool wait_until_cloud_provider_ready = false,
                  bool reboot = false, const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  QString instance_id;
  QString username;
  QString node_name;
  bool wait_until_cloud_provider_ready = false;
  bool reboot = false;

 protected:
  void _run() override;
};

// Closes the worker's tunnels, then stops it.
class StopNodeThread : public TVXThread {
  Q_OBJECT

 public:
  StopNodeThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                 std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& instance_id, const QString& username,
                 const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  QString instance_id;
  QString username;

 protected:
  // The worker's local tunnels, through the application's tunnel manager.
  virtual void _close_tunnels();
  void _run() override;
};

// Closes the worker's tunnels, terminates it, then pauses so that the cloud lists it as terminated.
class TerminateNodeThread : public TVXThread {
  Q_OBJECT

 public:
  static constexpr int SLEEP_AFTER_TERMINATE_SEC = 2;

  TerminateNodeThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                      std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& instance_id,
                      const QString& username, const QString& stop_reason = {}, const QString& success_msg = {},
                      const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  QString instance_id;
  QString username;
  QString stop_reason;

 protected:
  virtual void _close_tunnels();
  void _run() override;
};

// Copies the source worker's files onto the target worker.
class ReplicateNodeThread : public TVXThread {
  Q_OBJECT

 public:
  ReplicateNodeThread(QObject* parent, std::shared_ptr<tavrixcore::CloudNode> source_node,
                      std::shared_ptr<tavrixcore::CloudNode> target_node, const QString& success_msg = {},
                      const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudNode> source_node;
  std::shared_ptr<tavrixcore::CloudNode> target_node;

 protected:
  void _run() override;
};

// Loads a worker's service log; on failure node_logs says why.
class NodeLogsThread : public TVXThread {
  Q_OBJECT

 public:
  NodeLogsThread(QObject* parent, std::shared_ptr<tavrixcore::CloudNode> node, const QString& success_msg = {},
                 const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudNode> node;
  std::optional<QString> node_logs;

 protected:
  void _run() override;
};

// Refreshes one worker's memory, disk and worker-process figures in the core. Without a worker it fails
// without calling the core.
class RefreshMemoryStatThread : public TVXThread {
  Q_OBJECT

 public:
  static inline const QString NO_NODE_MSG = QStringLiteral("RefreshMemoryStatThread received none node");

  RefreshMemoryStatThread(QObject* parent, std::shared_ptr<tavrixcore::CloudNode> node, const QString& success_msg = {},
                          const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudNode> node;

 protected:
  void _run() override;
};
