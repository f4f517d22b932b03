#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "cloud/cloud_app_manager_events.h"
#include "cloud/cloud_worker_caches.h"
#include "cloud/cloud_worker_pages.h"
#include "foundation/thread_manager.h"
#include "shell/shell_services.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"

class CloudLaunchDialog;
class MsgBox;
class QDialog;
class TVXThread;

// The process's one Cloud Worker manager: the region list, the service sign-ins, per region the cached image
// templates, instance types and the worker list last announced (in `caches`), the periodic
// worker-list refreshes and the change announcements through `events`.
class CloudAppManager : public QObject, public CloudWorkerLookup {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using K8sConfigPtr = std::shared_ptr<tavrixcore::K8sConfig>;
  using K8sConfigList = QList<K8sConfigPtr>;

  using AnnouncedNode = CloudWorkerCaches::AnnouncedNode;

  static constexpr int CHECK_AGAIN_AFTER_TERMINATE_SEC = 30;
  static constexpr int CHECK_AGAIN_AFTER_TERMINATE_SEC_LOCAL_CONTAINER = 12;
  static constexpr int WARN_LOW_CAPACITY_EVERY_X_MIN = 5;
  static constexpr int ALL_REGIONS_AUTO_REFRESH_NODES_MSEC = 600000;
  static constexpr int ACTIVE_REGIONS_AUTO_REFRESH_NODES_FOR_MSEC = 53000;

  inline static const QString ONLINE_QUESTION =
      QStringLiteral("You need to be online for this operation.\n\nWould you like to go online?");
  inline static const QString AI_SERVICE_QUESTION = QStringLiteral(
      "You need an online AI service for this operation.\n\nWould you like to use Tavrix AI Cloud with AI services?");
  inline static const QString ONLINE_PICTURE = QStringLiteral(":/rc/img/toolbar/cloud.png");
  inline static const QString AI_SERVICE_PICTURE = QStringLiteral(":/rc/img/logos/open_ai_logo.png");
  inline static const QString STOPPED_LOCAL_CONTAINER_MSG = QStringLiteral(
      "Your local container is stopped.\n\nYou can only have one local container on your laptop: start the stopped "
      "one again from the Cloud Workers tab, or terminate it first to start a new one.");
  inline static const QString REFRESH_ERROR = QStringLiteral("Could not refresh Cloud Workers");

  // ---- Service-configuration refresh ----
  // Leads the status-bar message of a failed refresh.
  inline static const QString K8S_REFRESH_ERROR_INTRO = QStringLiteral(
      "Please make sure you are connected to the internet. If the problem persists, please go to settings page and "
      "re-configure the service.");

  // parent: the main window (Qt parent of the manager's boxes and jobs). Starts the start-up tasks.
  explicit CloudAppManager(QWidget* parent = nullptr);
  ~CloudAppManager() override;

  QWidget* parent_widget() const { return _parent.data(); }
  CloudAppManagerEvents events;
  CloudWorkerCaches caches;
  // A worker's pages, terminal and log.
  CloudWorkerPages pages;

  // ---- Regions ----
  void refresh_regions();
  static QList<RegionPtr> _get_ami_regions();
  void set_region_list(const QList<RegionPtr>& region_list);
  // Built on first use.
  QList<RegionPtr> get_region_list(bool include_priority_regions_only = false);
  QList<RegionPtr> get_k8s_region_list();
  std::shared_ptr<tavrixcore::K8sRegion> get_preferred_k8s_region();
  RegionPtr get_preferred_region();
  std::optional<tavrixcore::CloudConf> get_default_cloud_conf() const;

  // ---- Service sign-ins ----
  // Loaded from the core configuration on first use (announced as a change).
  K8sConfigList get_k8s_config_list();
  void set_k8s_config_list(const K8sConfigList& k8s_config_list);
  // Same length and, position by position, the same sign-in with the same settings; null only equals null.
  static bool _are_k8s_config_lists_same(const std::optional<K8sConfigList>& a, const std::optional<K8sConfigList>& b);
  // Puts new_config in the place of the first entry of old_config's sign-in, in a new list that is then set.
  void _add_to_k8s_config(const K8sConfigPtr& old_config, const K8sConfigPtr& new_config);
  // Signing in again to a region whose sign-in was refused; then the region is refreshed. While the dialog of a
  // region is open, further requests for it (refreshes failing meanwhile) open no second one.
  void request_k8s_login(const std::shared_ptr<tavrixcore::K8sRegion>& region);

  // ---- Workers ----
  // Virtual, like the other calls the explorer makes, so a stand-in manager can answer them.
  virtual QList<NodePtr> get_node_list(const RegionPtr& region) const;
  NodePtr find_node_by_instance_id(const QString& instance_id, const RegionPtr& region) const override;
  void start_auto_refresh();
  virtual void refresh_nodes_async(const RegionPtr& region, std::optional<int> auto_refresh_seconds = {},
                                   std::optional<int> initial_sleep = {}, bool pop_up_error = true);
  void refresh_k8s_config_async(bool refresh_nodes_after_completed = false);
  virtual void refresh_instance_templates(const RegionPtr& region, bool popup = true);
  void warn_user_if_there_is_low_capacity(const RegionPtr& region);
  // Refreshes one worker's memory, disk and worker figures in a background job, then announces the region.
  virtual void refresh_node_system_stat(const NodePtr& node);

  // ---- Launches ----
  // The one way to a new worker: checks that the user is online, then opens the region kind's launch dialog
  // (none for the local container) and starts the launch.
  virtual void launch_with_dialog(const RegionPtr& region, const QString& subtitle = {},
                                  const QString& extension_requested = {});
  // What waits for a launched worker: called with it once it is ready (after the "ready" box); never when the
  // launch is not started, fails or the worker does not become ready.
  using LaunchReady = std::function<void(const NodePtr& node)>;
  // launch_with_dialog, then on_ready with the new worker.
  void launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready);
  // Starts the stopped worker as Start does, then on_ready with it once it is ready.
  void start_then(const NodePtr& node, LaunchReady on_ready);
  void launch_k8s(const std::shared_ptr<tavrixcore::K8sRegion>& region,
                  const tavrixcore::InstanceTemplate& instance_template,
                  const tavrixcore::CloudInstanceTypeDef& instance_type, const QString& name,
                  const std::optional<QString>& startup_script = {});
  void launch_local_container(const RegionPtr& region);

  // ---- Launch dispatch ----
  // Runs a launch dialog modally in place of exec() when set (tests answer the dialog here).
  inline static std::function<int(QDialog& dialog)> exec_launch_dialog;

  // ---- AWS launch ----
  // Prepares certificates, key pair and launch settings, starts the launch job and tells the user; the
  // region is refreshed after a pause, and once more within 30 seconds.
  void launch_aws(const RegionPtr& aws_region, const QString& username, std::shared_ptr<tavrixcore::CloudAuth> auth,
                  const tavrixcore::CloudInstanceTypeDef& instance_type,
                  std::shared_ptr<tavrixcore::InstanceTemplate> instance_template, std::optional<int> disk_size,
                  const QString& name);
  std::optional<QString> _get_instance_profile_name() const;
  // True with a default cloud account; otherwise says that one must be configured first.
  bool _verify_default_cloud_conf() const;

  // ---- Launch completion ----
  void start_wait_node_until_ready_thread(const RegionPtr& region, const QString& instance_id,
                                          std::shared_ptr<tavrixcore::CloudAuth> auth = {},
                                          const QString& username = {}, const QString& node_name = {},
                                          std::optional<int> initial_wait_secs = {},
                                          bool wait_until_cloud_provider_ready = false);

  // ---- Worker operations ----
  void start_or_reboot(const NodePtr& node, bool reboot);
  // Asks first when the worker's local SSD would be wiped.
  void stop_node(const NodePtr& node);
  // Asks first; a worker that cannot be terminated any more is only reported.
  void terminate_node(const NodePtr& node);

  // Asks first; a worker that is not ready is only told about.
  void reset_node(const NodePtr& node);
  // Restarts the worker's service and waits for its answer (the core gives up after 30 seconds).
  void restart_service(const NodePtr& node);
  void replicate_node(const NodePtr& source_node, const NodePtr& target_node);

  // ---- Change handling ----
  void on_k8s_config_changed();
  void on_regions_changed();
  void on_cloud_nodes_changed(const RegionPtr& region);

  // ---- Online checks ----
  bool k8s_active();
  bool wn_active();
  // True while a region is known. Otherwise asks whether to go online, opens the settings on Yes, answers false.
  bool verify_wn_is_active();
  // True while a service sign-in exists. Otherwise asks (the AI-service wording when regions exist), false.
  bool verify_k8s_is_active();

  // Ends the application's processes on every known worker; a failure for one worker does not stop the others.
  void clean_up_workers_for_all_regions();
  int known_worker_count();

  // ---- Saved cloud accounts ----
  bool delete_cloud_config(const tavrixcore::CloudConf& cloud_conf);
  // The account of a local AWS command-line profile; none when the profile is unknown.
  std::optional<tavrixcore::CloudConf> get_aws_conf_from_profile(const QString& profile);
  // Read afresh from the core configuration on each call.
  static QList<tavrixcore::CloudConf> get_cloud_config_list();

  // ---- Low capacity ----
  // Local time for the low-capacity rate limit.
  std::function<QDateTime()> low_capacity_clock = [] { return QDateTime::currentDateTime(); };

  // Both timers run from start_auto_refresh on.
  QPointer<QTimer> _all_regions_auto_refresh_nodes_timer;
  QPointer<QTimer> _active_regions_auto_refresh_nodes_timer;

 protected:
  void _on_start_all_regions_refreshing_nodes();
  void _on_start_active_regions_refreshing_nodes();
  virtual void _on_refresh_nodes_finished(TVXThread* thread);
  virtual void _on_launch_finished(TVXThread* thread);
  void _on_wait_for_node_after_launch_finished(TVXThread* thread);
  void _on_start_node_finished(TVXThread* thread);
  void _on_stop_node_finished(TVXThread* thread);
  void _on_terminate_node_finished(TVXThread* thread);
  void _on_replicate_node_finished(TVXThread* thread);
  void _schedule_new_job_to_refresh_nodes_after_terminate(const RegionPtr& region);
  bool _wait_for_vendor(const tavrixcore::CloudInstanceTypeDef& instance_type) const;
  // The tab names of the open worksheets that run on node.
  static QStringList _open_worksheets_on(const NodePtr& node);
  // The paragraph a stop, reset or terminate question gives to the worksheets it cuts off; "" without any.
  static QString _cut_off_worksheets_note(const NodePtr& node);
  // Owner of the manager's jobs: the main window, or the manager without one.
  QObject* _job_parent();

  // ---- Template loads and service-configuration refresh: job hand-backs ----
  // Stores the non-empty lists of a successful load; a failure pops up or goes to the status bar (popup).
  void _get_instance_templates_thread_finished(TVXThread* thread);
  // Keeps the refreshed sign-ins (a failed service keeps its old one), reports a failure in the status bar and,
  // when asked, refreshes the regions' workers one after the other.
  void _refresh_k8s_config_async_finished(TVXThread* thread);

  // ---- Worker figures ----
  // A ready worker listed without memory, disk and process figures is measured once, so that the views show them
  // before any worksheet has worked on it; once more each time it is ready again after not being ready.
  void _measure_new_ready_nodes(const RegionPtr& region);
  QSet<QString> _measured_node_ids;
  QSet<QString> _unready_node_ids;

  // ---- Clean-up and low capacity ----
  // Ends the recorded processes of one ready worker; a failure is only logged.
  void _clean_up_workers_for_a_node(const NodePtr& node);
  virtual tavrixcore::OPResult _kill_workers(const NodePtr& node, const QList<int>& worker_id_list);
  void _refresh_memory_stat_thread_finished(TVXThread* thread);
  // Sets the worker's warning stamp and shows the text.
  void _warn_low_capacity(CloudNodeState& state, const QString& text);

  // ---- Container launches ----
  // Both container launches end here: the outcome is reported, the region refreshed at once and, on success,
  // the new worker waited for until it is ready.
  virtual void _on_launch_tvx_container_thread_finished(TVXThread* thread);
  // The local launch goes on here once its look-ups have run.
  virtual void _on_local_launch_options_finished(TVXThread* thread);
  // Starts a local container of that template; a note on ports another program holds joins `workers_note`.
  void _launch_local_container(const tavrixcore::InstanceTemplate& instance_template, LaunchReady on_ready,
                               const QString& workers_note);
  static QStringList _get_versions_from_instance_templates(const QList<tavrixcore::InstanceTemplate>& templates);
  // The first template of that version.
  static std::optional<tavrixcore::InstanceTemplate> _find_instance_template_by_version(
      const QList<tavrixcore::InstanceTemplate>& templates, const QString& version);
  // "jupyter_lab service", "jupyter_lab, mlflow services".
  static QString _used_port_services_text(const QStringList& service_names);
  bool _local_launch_options_loading = false;
  // The continuation of the launch being started, taken by the first job the launch starts.
  LaunchReady _next_launch_on_ready;
  // Continuations by the launch job (look-ups, launch, wait until ready) that carries them on.
  QHash<const TVXThread*, LaunchReady> _launch_continuations;
  void _carry_launch_continuation(const TVXThread* job);

 private:
  friend class TestCloudAppManager;
  friend struct CloudAppManagerTestAccess;

  // ---- Launch dispatch ----
  void _on_k8s_launch(const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region, const QString& subtitle = {},
                      const QString& extension_requested = {});
  void _on_local_launch(const RegionPtr& local_container_region);
  void _on_aws_launch(const RegionPtr& aws_region);
  void _aws_launch_accepted(const CloudLaunchDialog& dialog, const RegionPtr& aws_region);
  int _exec_launch_dialog(QDialog& dialog);

  void _startup_tasks();
  // Whether the user chose to open the settings (closed again when this returns).
  bool _ask_to_go_online(const QString& msg, const QString& picture);

  QPointer<QWidget> _parent;
  std::unique_ptr<MsgBox> _alert_box;
  ThreadManager _thread_manager;

  std::optional<QList<RegionPtr>> _region_list;
  tavrixcore::TimedMutex _region_list_lock{QStringLiteral("region list")};
  std::optional<K8sConfigList> _k8s_config_list;
  tavrixcore::TimedMutex _k8s_config_list_lock{QStringLiteral("k8s configs")};
  QSet<QString> _k8s_login_open;  // hash keys of regions whose sign-in dialog is open (UI thread only)
};
