#include "cloud/cloud_app_manager.h"

#include "cloud/k8s_login_dialog.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <array>

#include "cloud/cloud_node_jobs.h"
#include "dialogs/activity_log_dialog.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/service_slot.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/instance_files_mgr/instance_files_manager.h"
#include "tavrixcore/key_pair_mgr/key_pair_manager.h"
#include "tavrixcore/session_mgr/ssl_session_manager.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"
#include "tavrixcore/util/os_helper.h"

using namespace tavrixcore;

namespace {

Logger& log() { return log_manager_glbl().get_logger(); }

QString now_text() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

bool on_ui_thread() { return !qApp || QThread::currentThread() == qApp->thread(); }

}  // namespace

CloudAppManager::CloudAppManager(QWidget* parent)
    : QObject(parent), pages(parent, this), _parent(parent), _alert_box(std::make_unique<MsgBox>(parent)) {
  _startup_tasks();
}

// The thread manager detaches the running jobs, so no callback reaches a deleted manager.
CloudAppManager::~CloudAppManager() = default;

QObject* CloudAppManager::_job_parent() { return _parent ? static_cast<QObject*>(_parent.data()) : this; }

void CloudAppManager::_startup_tasks() {
  refresh_k8s_config_async(true);
  start_auto_refresh();
}

// ---- Regions ----

void CloudAppManager::refresh_regions() {
  CloudRegions::reset_region_list();
  QList<RegionPtr> list;
  for (const auto& r : CloudRegions::get_k8s_regions()) list.append(r);
  list.append(_get_ami_regions());
  if (core_conf_glbl().cloud__local_container_enabled) {
    if (auto lc = CloudRegions::get_local_container_region()) list.append(lc);
  }
  set_region_list(list);
}

QList<CloudAppManager::RegionPtr> CloudAppManager::_get_ami_regions() {
  QList<RegionPtr> out;
  for (const QVariantMap& entry : core_conf_glbl().cloud_config_list.get()) {
    if (auto region = CloudConf::from_conf_dict(entry).cloud_region()) out.append(region);
  }
  return out;
}

void CloudAppManager::set_region_list(const QList<RegionPtr>& region_list) {
  bool emit_needed = true;
  {
    // A job may build the list while the user-interface thread stores one: compare and store as one step.
    TimedLock lock(_region_list_lock);
    if (!_region_list) {
      emit_needed = !region_list.isEmpty();
    } else if (_region_list->size() == region_list.size() &&
               CloudRegions::are_region_lists_same(*_region_list, region_list)) {
      return;
    }
    _region_list = region_list;
  }
  if (!emit_needed) return;
  // The announcement and its timers belong to the user-interface thread, also after a build on a job's thread.
  if (on_ui_thread())
    on_regions_changed();
  else
    QMetaObject::invokeMethod(
        this, [this] { on_regions_changed(); }, Qt::QueuedConnection);
}

QList<CloudAppManager::RegionPtr> CloudAppManager::get_region_list(bool include_priority_regions_only) {
  const auto built = [this] {
    TimedLock lock(_region_list_lock);
    return _region_list.has_value();
  };
  if (!built()) refresh_regions();
  TimedLock lock(_region_list_lock);
  if (!_region_list) return {};
  if (!include_priority_regions_only) return *_region_list;
  QList<RegionPtr> out;
  for (const RegionPtr& r : *_region_list)
    if (std::dynamic_pointer_cast<K8sRegion>(r) || std::dynamic_pointer_cast<LocalContainerRegion>(r)) out.append(r);
  return out;
}

QList<CloudAppManager::RegionPtr> CloudAppManager::get_k8s_region_list() {
  QList<RegionPtr> out;
  for (const RegionPtr& r : get_region_list())
    if (r->is_k8s()) out.append(r);
  return out;
}

std::shared_ptr<K8sRegion> CloudAppManager::get_preferred_k8s_region() {
  std::shared_ptr<K8sRegion> preferred;
  for (const RegionPtr& r : get_k8s_region_list()) {
    if (preferred && preferred->k8s_config() &&
        !preferred->k8s_config()->host_url().startsWith(CoreDef::SAAS_SERVICE_URL))
      break;
    preferred = std::dynamic_pointer_cast<K8sRegion>(r);
  }
  return preferred;
}

CloudAppManager::RegionPtr CloudAppManager::get_preferred_region() {
  if (auto k8s = get_preferred_k8s_region()) return k8s;
  const QList<RegionPtr> list = get_region_list();
  for (const RegionPtr& r : list)
    if (r->is_aws()) return r;
  return list.isEmpty() ? nullptr : list.first();
}

std::optional<CloudConf> CloudAppManager::get_default_cloud_conf() const {
  return api_manager_glbl().cloud_manager().cloud_conf_manager().get_default_cloud_conf();
}

// ---- Service sign-ins ----

CloudAppManager::K8sConfigList CloudAppManager::get_k8s_config_list() {
  K8sConfigList loaded;
  {
    TimedLock lock(_k8s_config_list_lock);
    if (_k8s_config_list) return *_k8s_config_list;
    for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get()) loaded.append(K8sConfig::from_map(m));
    _k8s_config_list = loaded;
  }
  on_k8s_config_changed();
  return loaded;
}

void CloudAppManager::set_k8s_config_list(const K8sConfigList& k8s_config_list) {
  std::exception_ptr write_error;
  {
    TimedLock lock(_k8s_config_list_lock);
    if (_are_k8s_config_lists_same(k8s_config_list, _k8s_config_list)) return;
    _k8s_config_list = k8s_config_list;
    try {
      K8sConfigList stored;
      for (const QVariantMap& m : core_conf_glbl().k8s_config_list.get()) stored.append(K8sConfig::from_map(m));
      if (!_are_k8s_config_lists_same(stored, k8s_config_list)) {
        QList<QVariantMap> maps;
        for (const K8sConfigPtr& c : k8s_config_list) maps.append(c->to_map());
        core_conf_glbl().k8s_config_list.set(maps);
      }
    } catch (...) {
      write_error = std::current_exception();
    }
  }
  // The replaced list is announced also when writing it failed.
  on_k8s_config_changed();
  if (write_error) std::rethrow_exception(write_error);
}

bool CloudAppManager::_are_k8s_config_lists_same(const std::optional<K8sConfigList>& a,
                                                 const std::optional<K8sConfigList>& b) {
  if (!a || !b) return !a && !b;
  if (a->size() != b->size()) return false;
  for (qsizetype i = 0; i < a->size(); ++i) {
    const K8sConfigPtr& x = a->at(i);
    const K8sConfigPtr& y = b->at(i);
    if (x == y) continue;
    if (!x || !y || !x->same_settings(*y)) return false;
  }
  return true;
}

void CloudAppManager::_add_to_k8s_config(const K8sConfigPtr& old_config, const K8sConfigPtr& new_config) {
  K8sConfigList list = get_k8s_config_list();
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i]->hash_key() == old_config->hash_key()) {
      list[i] = new_config;  // a new list: the cache is replaced by the setter, which writes and announces it
      set_k8s_config_list(list);
      return;
    }
  }
}

void CloudAppManager::request_k8s_login(const std::shared_ptr<K8sRegion>& region) {
  if (!K8sLoginDialog::installed()) {
    report_not_installed(parent_widget(), QStringLiteral("service sign-in dialog"));
    return;
  }
  const QString key = region->hash_key();
  if (_k8s_login_open.contains(key)) {
    log().info(QStringLiteral("The sign-in dialog of %1 is already open").arg(region->name));
    return;
  }
  _k8s_login_open.insert(key);
  K8sConfigPtr new_config;
  try {
    new_config = K8sLoginDialog::get().ask(_parent.data(), region->k8s_config());
  } catch (...) {
    _k8s_login_open.remove(key);
    throw;
  }
  _k8s_login_open.remove(key);
  if (!new_config) return;
  if (region->k8s_config()) _add_to_k8s_config(region->k8s_config(), new_config);
  region->set_k8s_config(new_config);
  refresh_nodes_async(region);
}

// ---- Workers ----

QList<CloudAppManager::NodePtr> CloudAppManager::get_node_list(const RegionPtr& region) const {
  if (!region) throw InvalidInputError(QStringLiteral("A region is needed for the worker list"));
  return api_manager_glbl().cloud_manager().get_node_list(region);
}

CloudAppManager::NodePtr CloudAppManager::find_node_by_instance_id(const QString& instance_id,
                                                                   const RegionPtr& region) const {
  if (!region) throw InvalidInputError(QStringLiteral("A region is needed to find a worker"));
  return api_manager_glbl().cloud_manager().find_node_by_instance_id(instance_id, region);
}

void CloudAppManager::start_auto_refresh() {
  if (_all_regions_auto_refresh_nodes_timer) {
    log().error(QStringLiteral("start_auto_refresh called twice. Exiting"));
    return;
  }
  _all_regions_auto_refresh_nodes_timer = new QTimer(this);
  connect(_all_regions_auto_refresh_nodes_timer, &QTimer::timeout, this,
          &CloudAppManager::_on_start_all_regions_refreshing_nodes);
  _all_regions_auto_refresh_nodes_timer->start(ALL_REGIONS_AUTO_REFRESH_NODES_MSEC);
  _active_regions_auto_refresh_nodes_timer = new QTimer(this);
  connect(_active_regions_auto_refresh_nodes_timer, &QTimer::timeout, this,
          &CloudAppManager::_on_start_active_regions_refreshing_nodes);
  _active_regions_auto_refresh_nodes_timer->start(ACTIVE_REGIONS_AUTO_REFRESH_NODES_FOR_MSEC);
}

void CloudAppManager::_on_start_all_regions_refreshing_nodes() {
  log().info(QStringLiteral("Refreshing all regions at : ") + now_text());
  for (const RegionPtr& region : get_region_list()) {
    log().info(QStringLiteral("Refreshing region: ") + region->name);
    refresh_nodes_async(region, {}, {}, false);
  }
}

void CloudAppManager::_on_start_active_regions_refreshing_nodes() {
  log().debug(QStringLiteral("Refreshing active regions at : ") + now_text());
  for (const RegionPtr& region : get_region_list()) {
    const auto cached = caches._get_cached_nodes(region);
    if (cached && !cached->isEmpty()) {
      log().debug(QStringLiteral("Refreshing active region: ") + region->name);
      refresh_nodes_async(region, {}, {}, false);
    } else {
      log().debug(QStringLiteral("No need to refresh region. There is no existing node. Region : ") + region->name);
    }
  }
}

void CloudAppManager::refresh_nodes_async(const RegionPtr& region, std::optional<int> auto_refresh_seconds,
                                          std::optional<int> initial_sleep, bool pop_up_error) {
  std::optional<QDateTime> until;
  if (auto_refresh_seconds) until = QDateTime::currentDateTime().addSecs(*auto_refresh_seconds);
  std::shared_ptr<CloudAuth> auth;
  QString username;
  if (const auto conf = get_default_cloud_conf()) {
    auth = conf->cloud_auth();
    username = conf->user_name;
  }
  if (!region) {
    log().warning(QStringLiteral("Region is None. Can not start RefreshNodesThread"));
    return;
  }
  auto* job = new RefreshNodesThread(_job_parent(), region, auth, username, until, initial_sleep, pop_up_error, {},
                                     REFRESH_ERROR);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_refresh_nodes_finished(t); });
}

void CloudAppManager::_on_refresh_nodes_finished(TVXThread* thread) {
  auto* job = static_cast<RefreshNodesThread*>(thread);
  const RegionPtr region = job->region;
  try {
    if (job->op_result.success) {
      notifier_glbl().notify_thread_result(job);
      _measure_new_ready_nodes(region);
      if (job->auto_refresh_until && *job->auto_refresh_until > QDateTime::currentDateTime()) {
        if (!job->initial_sleep || *job->initial_sleep == 0) job->initial_sleep = 10;
        refresh_nodes_async(region, {}, job->initial_sleep);
      }
    } else if (job->op_result.is_unauthorized && std::dynamic_pointer_cast<K8sRegion>(region)) {
      request_k8s_login(std::dynamic_pointer_cast<K8sRegion>(region));
    } else {
      NotifyOptions o;
      o.force_status_bar = !job->pop_up_error;
      notifier_glbl().notify_thread_result(job, o);
    }
  } catch (const std::exception& e) {
    log().error(QStringLiteral("Could not handle refresh nodes finished event: ") + QString::fromUtf8(e.what()), true);
  }
  on_cloud_nodes_changed(region);
}

void CloudAppManager::_measure_new_ready_nodes(const RegionPtr& region) {
  for (const NodePtr& node : get_node_list(region)) {
    // Leaving readiness (a reset, a reboot, a stop) ends the worker's processes: its figures are stale until it
    // is measured again once ready.
    if (!node->ready()) {
      _measured_node_ids.remove(node->instance_id());
      _unready_node_ids.insert(node->instance_id());
      continue;
    }
    const bool ready_again = _unready_node_ids.remove(node->instance_id());
    if (!ready_again && (node->system_stat() || _measured_node_ids.contains(node->instance_id()))) continue;
    _measured_node_ids.insert(node->instance_id());
    refresh_node_system_stat(node);
  }
}

void CloudAppManager::refresh_k8s_config_async(bool refresh_nodes_after_completed) {
  auto* job = new RefreshK8sConfigThread(_job_parent(), refresh_nodes_after_completed, false);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _refresh_k8s_config_async_finished(t); });
}

void CloudAppManager::_refresh_k8s_config_async_finished(TVXThread* thread) {
  auto* job = static_cast<RefreshK8sConfigThread*>(thread);
  if (!job->success()) {
    NotifyOptions o;
    o.force_status_bar = !job->popup;
    o.intro_msg = K8S_REFRESH_ERROR_INTRO;
    notifier_glbl().notify_thread_result(job, o);
  }
  // Sign-ins whose service answered with new settings (a rotated token, cluster names).
  QList<std::pair<std::shared_ptr<K8sRegion>, K8sConfigPtr>> renewed;
  for (const RegionPtr& r : get_k8s_region_list()) {
    auto region = std::dynamic_pointer_cast<K8sRegion>(r);
    if (!region || !region->k8s_config()) continue;
    for (const K8sConfigPtr& c : job->k8s_config_list) {
      if (c && c->hash_key() == region->k8s_config()->hash_key() && !c->same_settings(*region->k8s_config()))
        renewed.append({region, c});
    }
  }
  // Every visited sign-in is listed (a failed one unchanged), so after a partial failure the services that
  // answered still keep their new tokens.
  if (job->success() || !renewed.isEmpty()) {
    set_k8s_config_list(job->k8s_config_list);
    // The regions use the refreshed sign-ins at once; the region rebuild after the change comes later.
    for (const auto& [region, config] : renewed) region->set_k8s_config(config);
  }
  if (!job->refresh_nodes_after_completed) return;
  // Also after a failure: the other regions' workers do not depend on the services.
  int n = 0;
  for (const RegionPtr& region : get_region_list(false)) {
    ++n;
    const bool pop_up_error = job->popup;
    QTimer::singleShot(n * 250, this,
                       [this, region, pop_up_error] { refresh_nodes_async(region, {}, {}, pop_up_error); });
  }
}

void CloudAppManager::refresh_instance_templates(const RegionPtr& region, bool popup) {
  std::shared_ptr<CloudAuth> auth;
  if (const auto conf = get_default_cloud_conf()) auth = conf->cloud_auth();
  const bool is_public = !core_conf_glbl().development_settings__use_development_ami.get();
  auto* job = new GetInstanceTemplatesThread(_job_parent(), region, auth, is_public, popup, {},
                                             QStringLiteral("Could not load the image templates of ") +
                                                 (region ? region->to_string() : QStringLiteral("no region")));
  _thread_manager.start_thread(job, [this](TVXThread* t) { _get_instance_templates_thread_finished(t); });
}

void CloudAppManager::_get_instance_templates_thread_finished(TVXThread* thread) {
  auto* job = static_cast<GetInstanceTemplatesThread*>(thread);
  if (!job->success()) {
    NotifyOptions o;
    o.force_status_bar = !job->popup;
    notifier_glbl().notify_thread_result(job, o);
    return;
  }
  if (job->instance_templates && !job->instance_templates->isEmpty())
    caches.set_instance_templates(job->region, *job->instance_templates);
  if (job->instance_types && !job->instance_types->isEmpty())
    caches.set_instance_types(job->region, *job->instance_types);
}

// ---- AWS launch ----

bool CloudAppManager::_verify_default_cloud_conf() const {
  if (get_default_cloud_conf()) return true;
  notifier_glbl().popup_error(
      QStringLiteral("You must configure a cloud configuration first. Please open settings/preferences to enter "
                     "your cloud credentials."),
      {}, {}, {}, true);
  return false;
}

void CloudAppManager::launch_aws(const RegionPtr& aws_region, const QString& username, std::shared_ptr<CloudAuth> auth,
                                 const CloudInstanceTypeDef& instance_type,
                                 std::shared_ptr<InstanceTemplate> instance_template, std::optional<int> disk_size,
                                 const QString& name) {
  if (!_verify_default_cloud_conf()) return;
  CoreConf& conf = core_conf_glbl();
  const std::array<QString, 5> package = SSLSessionManager().get_final_package();
  QVariantMap settings;
  settings.insert(QStringLiteral("srv.crt"), package[0]);
  settings.insert(QStringLiteral("srv.key"), package[1]);
  settings.insert(QStringLiteral("app_ca.crt"), package[2]);
  if (conf.network__bypass_ssl_verification)
    settings.insert(QStringLiteral("bypass_ssl_verification"), bool(conf.network__bypass_ssl_verification));
  const QString user_node_conf_text = user_node_conf_glbl().get_conf_text();
  if (!user_node_conf_text.isEmpty()) settings.insert(QStringLiteral("user_node.conf"), user_node_conf_text);
  const auto [key_pair_name, key_pair_path, reserved] =
      KeyPairManager(conf.get_key_pairs_dir()).get_latest_key_pair_name_and_path(aws_region, auth, username);
  Q_UNUSED(reserved);
  auto config = std::make_shared<CloudInstanceConfig>(CloudInstanceConfig::Init{
      .launch_instance_settings = settings,
      .disk_size = disk_size,
      .key_pair_name = key_pair_name,
      .name = name,
      .instance_template = instance_template,
      .instance_profile_name = _get_instance_profile_name(),
  });
  InstanceFilesManager().save_certificates(config->uuid, package[3], package[4], key_pair_path);
  notifier_glbl().show_status_bar(QStringLiteral("Starting ") + name);
  const bool wait_for_vendor = _wait_for_vendor(instance_type);
  auto* job = new LaunchNodeThread(_job_parent(), aws_region, auth, instance_type, config, username, wait_for_vendor,
                                   QStringLiteral("Starting Cloud Worker is successful"),
                                   QStringLiteral("Could not launch Cloud Worker"));
  _carry_launch_continuation(job);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_launch_finished(t); });
  if (name.startsWith(AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX)) conf.increment_cloud_latest_node_number();
  const bool gpu = instance_template && instance_template->is_gpu;
  notifier_glbl().popup_success(QStringLiteral("Starting ") + (gpu ? QStringLiteral("GPU powered ") : QString()) +
                                name + QStringLiteral("!\n\nIt should be ready in around ") +
                                (gpu ? QStringLiteral("3-4 minutes.") : QStringLiteral("1-2 minutes.")));
  refresh_nodes_async(aws_region, 30, gpu ? 8 : 4);
}

std::optional<QString> CloudAppManager::_get_instance_profile_name() const {
  const auto conf = get_default_cloud_conf();
  if (!conf || conf->instance_profile_name.isEmpty()) return std::nullopt;
  return conf->instance_profile_name;
}

// ---- Launch completion ----

void CloudAppManager::_on_launch_finished(TVXThread* thread) {
  auto* job = static_cast<LaunchNodeThread*>(thread);
  const RegionPtr region = job->region;
  LaunchReady on_ready = _launch_continuations.take(thread);
  std::exception_ptr error;
  try {
    if (job->op_result.success && !job->node)
      job->op_result = OPResult::fail(job->error_msg, QStringLiteral("The launch answered without a Cloud Worker."));
    notifier_glbl().notify_thread_result(job);
    if (job->op_result.success) {
      _next_launch_on_ready = std::move(on_ready);
      start_wait_node_until_ready_thread(region, job->node->instance_id(), job->cloud_auth, job->username,
                                         job->node->name(), {}, job->wait_until_cloud_provider_ready);
      _next_launch_on_ready = {};
    } else {
      log().error(QStringLiteral("Launch was unsuccessful. Error msg : ") + job->op_result.msg);
    }
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(region);
  if (error) std::rethrow_exception(error);
}

void CloudAppManager::start_wait_node_until_ready_thread(const RegionPtr& region, const QString& instance_id,
                                                         std::shared_ptr<CloudAuth> auth, const QString& username,
                                                         const QString& node_name, std::optional<int> initial_wait_secs,
                                                         bool wait_until_cloud_provider_ready) {
  log().debug(QStringLiteral("Waiting instance to be ready"));
  auto* job = new WaitNodeUntilReadyThread(_job_parent(), region, instance_id, std::move(auth), username, node_name,
                                           initial_wait_secs, wait_until_cloud_provider_ready,
                                           QStringLiteral("New Cloud Worker is ready"),
                                           QStringLiteral("Could not get Cloud Worker ready"));
  _carry_launch_continuation(job);
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_wait_for_node_after_launch_finished(t); });
}

void CloudAppManager::_on_wait_for_node_after_launch_finished(TVXThread* thread) {
  auto* job = static_cast<WaitNodeUntilReadyThread*>(thread);
  const RegionPtr region = job->region;
  const LaunchReady on_ready = _launch_continuations.take(thread);
  QString node_name;
  NodePtr ready_node;
  bool ready = false;
  std::exception_ptr error;
  try {
    notifier_glbl().notify_thread_result(job);
    const NodePtr node = find_node_by_instance_id(job->instance_id, region);
    if (node && node->ready()) {
      ready = true;
      ready_node = node;
      if (!job->node_name.isEmpty() && !std::dynamic_pointer_cast<LocalTestCloudNode>(node)) node_name = job->node_name;
    }
  } catch (...) {
    error = std::current_exception();
  }
  on_cloud_nodes_changed(region);
  if (error) std::rethrow_exception(error);
  if (!ready) return;
  _measure_new_ready_nodes(region);
  _alert_box->information(
      QStringLiteral("Your Cloud Worker is ready") + (node_name.isEmpty() ? QStringLiteral(".") : ": " + node_name), {},
      QStringLiteral("Cloud Worker ready"), std::nullopt, QStringLiteral(":/rc/img/toolbar/cloud.png"));
  if (!region->is_k8s())
    notifier_glbl().show_status_bar(QStringLiteral(
        "Please note that fresh Cloud Workers need to warm up for a few minutes before they reach peak performance."));
  if (on_ready) on_ready(ready_node);
}

// ---- Change handling ----

void CloudAppManager::on_k8s_config_changed() {
  log().debug(QStringLiteral("Emitting k8s changed event"));
  events.on_k8s_config_changed();
  QTimer::singleShot(500, this, [this] { refresh_regions(); });
}

void CloudAppManager::on_regions_changed() {
  log().debug(QStringLiteral("Emitting regions changed event"));
  events.on_regions_changed();
  int shot_counter = 0;
  for (const RegionPtr& region : get_region_list()) {
    if (region->is_local() || region->is_local_container()) continue;
    const auto templates = caches.get_instance_templates(region);
    const auto types = caches.get_instance_types(region);
    if (templates && !templates->isEmpty() && types && !types->isEmpty()) continue;
    ++shot_counter;
    QTimer::singleShot(shot_counter * 250, this, [this, region] { refresh_instance_templates(region, false); });
  }
}

void CloudAppManager::on_cloud_nodes_changed(const RegionPtr& region) {
  const QList<NodePtr> new_nodes = get_node_list(region);
  bool changed = false;
  const auto announced = caches._get_cached_nodes(region);
  if (!announced || announced->size() != new_nodes.size()) {
    changed = true;
  } else {
    for (const NodePtr& n : new_nodes) {
      const QString id = n->instance_id();
      const AnnouncedNode* old = nullptr;
      for (const AnnouncedNode& o : *announced) {
        if (o.instance_id == id) {
          old = &o;
          break;
        }
      }
      // A worker no announced worker carries is a change too (a replaced worker).
      if (!old || old->dict != n->to_dict() || old->ready != n->ready()) {
        changed = true;
        break;
      }
    }
  }
  if (!changed) {
    log().debug(QStringLiteral("Skipping to emit Cloud Workers changed event for region ") + region->name +
                QStringLiteral(". No change detected"));
    return;
  }
  log().debug(QStringLiteral("Emitting Cloud Workers changed event for region ") + region->name);
  QList<AnnouncedNode> snapshot;
  for (const NodePtr& n : new_nodes) snapshot.append({n, n->instance_id(), n->to_dict(), n->ready()});
  caches._set_region_nodes_hashset(region, snapshot);
  events.on_cloud_nodes_changed(region);
  if (!new_nodes.isEmpty())
    QTimer::singleShot(500, this, [this, region] { warn_user_if_there_is_low_capacity(region); });
}

// ---- Online checks ----

bool CloudAppManager::k8s_active() { return !get_k8s_config_list().isEmpty(); }

// The local machine alone is not being online.
bool CloudAppManager::wn_active() {
  const QList<RegionPtr> regions = get_region_list();
  return std::any_of(regions.cbegin(), regions.cend(), [](const RegionPtr& r) { return r && !r->is_local(); });
}

bool CloudAppManager::verify_wn_is_active() {
  if (wn_active()) return true;
  _ask_to_go_online(ONLINE_QUESTION, ONLINE_PICTURE);
  return false;
}

bool CloudAppManager::verify_k8s_is_active() {
  if (k8s_active()) return true;
  const bool went = wn_active() ? _ask_to_go_online(AI_SERVICE_QUESTION, AI_SERVICE_PICTURE)
                                : _ask_to_go_online(ONLINE_QUESTION, ONLINE_PICTURE);
  // Signed in from the settings: the command goes on at once.
  return went && k8s_active();
}

bool CloudAppManager::_ask_to_go_online(const QString& msg, const QString& picture) {
  QWidget* parent = session_state_glbl().mainwnd ? session_state_glbl().mainwnd.data() : QApplication::activeWindow();
  MsgBox box(parent);
  if (box.question(msg, {}, QStringLiteral("Online"), {}, box.Yes | box.No, box.Yes, picture) != box.Yes) return false;
  session_state_glbl().signal_hub->on_settings();
  return true;
}

// ---- Shut-down ----

int CloudAppManager::known_worker_count() {
  int n = 0;
  for (const RegionPtr& region : get_region_list())
    n += static_cast<int>(api_manager_glbl().cloud_manager().get_node_list(region).size());
  return n;
}
