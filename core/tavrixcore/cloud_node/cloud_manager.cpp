#include "tavrixcore/cloud_node/cloud_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <mutex>

#include "tavrixcore/api_k8s/k8s_node_record.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/k8s_cloud_node.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_node/k8s_connection_provider.h"
#include "tavrixcore/cloud_node/k8s_service_backend.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_aws_backend.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

namespace tavrixcore {

namespace {

struct LeftRunning {
  std::mutex mutex;
  QStringList names;
  bool kept = false;
};

LeftRunning& left_running() {
  static LeftRunning record;
  return record;
}

void note_left_running(const QStringList& names, bool keep) {
  if (names.isEmpty()) return;
  LeftRunning& r = left_running();
  std::lock_guard lock(r.mutex);
  for (const QString& n : names)
    if (!r.names.contains(n)) r.names << n;
  r.kept = keep;
}

OPResult no_workers(const std::shared_ptr<CloudRegion>& region) {
  return OPResult::fail(QStringLiteral("The region %1 has no Cloud Workers").arg(region ? region->to_string() : "none"),
                        {}, OPResultErrorCode::INVALID_INPUT);
}

CloudInstanceTypeDef type_of(const QString& cloud, const QString& type, double cpu, double mem) {
  try {
    return CloudInstances::find(cloud, type);
  } catch (const std::exception&) {
    CloudInstanceTypeDef d;
    d.instance_type = type;
    d.cloud = cloud;
    d.cpu_cores = static_cast<int>(cpu);
    d.memory_gb = mem;
    return d;
  }
}

// The launch settings a listing shows: the worker's name, image and disk.
std::shared_ptr<CloudInstanceConfig> listed_config(const QString& name, const QString& template_id,
                                                   const QString& version, qint64 disk_size_gb) {
  auto t = std::make_shared<InstanceTemplate>();
  t->instance_template_id = template_id;
  t->version = version;
  return std::make_shared<CloudInstanceConfig>(
      CloudInstanceConfig::Init{.disk_size = disk_size_gb > 0 ? std::optional<int>(int(disk_size_gb)) : std::nullopt,
                                .name = name,
                                .instance_template = t});
}

}  // namespace

QUrl CloudManager::Endpoint::worker_url(int worker_id) const {
  QUrl u = control_url;
  u.setPath(QStringLiteral("/w/%1").arg(worker_id));
  return u;
}

CloudManager::CloudManager()
    : conf_manager_(std::make_unique<CloudConfManager>()), k8s_(std::make_unique<K8sServiceBackend>()) {
  // Stored-connection providers list a region's workers from here.
  LocalStoreConnectionProvider::set_node_list_source(
      [this](const std::shared_ptr<CloudRegion>& region) { return get_node_list(region); });
  DefinedConnectionProviderFactory::set_service_provider_maker([this](std::shared_ptr<CloudRegion> region) {
    auto client = k8s_->client(region);
    if (!client) return std::make_shared<DefinedConnectionProvider>(std::move(region));
    return std::static_pointer_cast<DefinedConnectionProvider>(std::make_shared<K8sConnectionProvider>(
        std::move(region), std::move(client),
        [this](const std::shared_ptr<CloudRegion>& r) { return get_node_list(r); }));
  });
  // Worker-token renewals end with the event loop, before the process's statics go.
  if (QCoreApplication::instance()) {
    K8sServiceBackend* backend = k8s_.get();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [backend] { backend->shut_down(); });
  }
}

CloudManager::~CloudManager() {
  DefinedConnectionProviderFactory::set_service_provider_maker({});
  LocalStoreConnectionProvider::set_node_list_source({});
}

CloudConfManager& CloudManager::cloud_conf_manager() { return *conf_manager_; }

std::pair<QString, OPResult> CloudManager::nodes_root(const std::shared_ptr<CloudRegion>& region,
                                                      const std::shared_ptr<CloudAuth>& auth) const {
  if (region && region->is_local_container()) {
    if (!core_conf_glbl().cloud__local_container_enabled.get())
      return {QString(), OPResult::fail(QStringLiteral("Local containers are turned off in the settings"), {},
                                        OPResultErrorCode::NOT_CONFIGURED)};
    return {SimEnv::root() + QStringLiteral("/local_container/nodes"), OPResult::ok()};
  }
  if (region && region->is_aws()) {
    const OPResult r = SimAwsBackend::check(auth);
    if (!r.success) return {QString(), r};
    return {SimAwsBackend::nodes_root(region->name), OPResult::ok()};
  }
  return {QString(), no_workers(region)};
}

QString CloudManager::handle_left_running_workers() {
  const bool keep = core_conf_glbl().sim__keep_nodes_running.get();
  // The folders refresh_node_list reads: local containers and each simulated AWS region.
  QStringList roots{SimEnv::root() + QStringLiteral("/local_container/nodes")};
  const QDir aws(SimEnv::root() + QStringLiteral("/aws/nodes"));
  for (const QString& region : aws.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    roots << aws.filePath(region);
  for (const QString& root : std::as_const(roots))
    if (QDir(root).exists()) note_left_running(SimNodeLauncher::handle_left_running(root, keep), keep);
  return left_running_note();
}

QString CloudManager::left_running_note() {
  LeftRunning& r = left_running();
  std::lock_guard lock(r.mutex);
  if (r.names.isEmpty()) return {};
  const QString workers = r.names.size() == 1 ? QStringLiteral("Cloud Worker") : QStringLiteral("Cloud Workers");
  const QString what = r.kept ? QStringLiteral("Kept running (keep_nodes_running)") : QStringLiteral("Stopped");
  return QStringLiteral("%1 %2 %3 left running by an application that ended.")
      .arg(what, workers, r.names.join(QStringLiteral(", ")));
}

std::shared_ptr<CloudNode> CloudManager::update_held(const std::shared_ptr<CloudRegion>& region, CloudNodeData d) {
  std::shared_ptr<CloudNode> node;
  {
    TimedLock lock(mutex_);
    for (const auto& n : nodes_.value(region->hash_key())) {
      if (n->instance_id() == d.instance_id) node = n;
    }
  }
  if (!node) return nullptr;
  const CloudNodeData keep = node->data();
  d.system_stat = keep.system_stat;
  d.disk_total = keep.disk_total;
  d.disk_free = keep.disk_free;
  // The application's record of the worker processes it started outlives refreshes.
  d.worker_id_list = keep.worker_id_list;
  d.instance_config = keep.instance_config ? keep.instance_config : d.instance_config;
  node->update(d, false);
  return node;
}

std::shared_ptr<CloudNode> CloudManager::node_from(const std::shared_ptr<CloudRegion>& region, const QString& dir) {
  const SimNodeStatus st = SimNodeLauncher::status(dir);
  CloudNodeData d;
  d.uuid = st.uuid;
  d.instance_id = st.instance_id;
  d.name = st.name;
  d.region = region;
  d.state = st.state;
  d.ready = st.ready;
  d.version = st.version;
  d.instance_type_def = type_of(region->is_aws() ? QStringLiteral("AWS") : QStringLiteral("local"), st.instance_type,
                                st.cpu_cores, st.memory_gb);
  d.dns_address = QStringLiteral("127.0.0.1");
  d.max_workers = std::max(2, static_cast<int>(2 * st.cpu_cores));
  d.instance_config = listed_config(st.name, st.template_id, st.version, st.disk_size_gb);
  {
    TimedLock lock(mutex_);
    dirs_.insert(st.uuid, dir);
  }
  if (auto node = update_held(region, d)) return node;
  if (region->is_local_container()) return std::make_shared<LocalTestCloudNode>(d);
  return std::make_shared<AWSCloudNode>(d);
}

QList<std::shared_ptr<CloudNode>> CloudManager::get_node_list(const std::shared_ptr<CloudRegion>& region) const {
  if (!region) return {};
  TimedLock lock(mutex_);
  return nodes_.value(region->hash_key());
}

std::shared_ptr<CloudNode> CloudManager::find_node_by_instance_id(const QString& instance_id,
                                                                  const std::shared_ptr<CloudRegion>& region) const {
  for (const auto& n : get_node_list(region)) {
    if (n->instance_id() == instance_id) return n;
  }
  return nullptr;
}

std::pair<QList<std::shared_ptr<CloudNode>>, OPResult> CloudManager::list_instances(
    const std::shared_ptr<CloudRegion>& region) {
  if (region && region->is_local()) return {{}, OPResult::ok()};
  if (region && region->is_k8s()) return list_k8s_nodes(region);
  auto [root, r] = nodes_root(region, region && region->is_aws() ? [&] {
    const auto conf = conf_manager_->get_default_cloud_conf();
    return conf ? conf->cloud_auth() : std::shared_ptr<CloudAuth>();
  }()
                                                                 : std::shared_ptr<CloudAuth>());
  if (!r.success) return {{}, r};
  QList<std::shared_ptr<CloudNode>> out;
  for (const SimNodeStatus& st : SimNodeLauncher::list(root)) out.append(node_from(region, st.dir));
  return {out, OPResult::ok()};
}

namespace {

// The region of the stored sign-in with the region's service address and e-mail; null when there is none.
std::shared_ptr<CloudRegion> current_sign_in_region(const std::shared_ptr<CloudRegion>& region) {
  if (!region) return nullptr;
  const QString key = region->hash_key();
  for (const auto& r : CloudRegions::get_k8s_regions())
    if (r->hash_key() == key) return r;
  return nullptr;
}

}  // namespace

std::shared_ptr<CloudNode> CloudManager::k8s_node_from(const std::shared_ptr<CloudRegion>& region,
                                                       const K8sNodeRecord& rec) {
  CloudNodeData d;
  d.uuid = rec.uuid;
  d.instance_id = rec.instance_id;
  d.name = rec.name;
  d.region = region;
  d.state = rec.state;
  d.ready = rec.ready;
  d.version = rec.version;
  d.instance_type_def = type_of(QStringLiteral("k8s"), rec.instance_type, 2, 4);
  d.max_workers = std::max(2, 2 * d.instance_type_def.cpu_cores);
  d.instance_config = listed_config(rec.name, rec.template_id, rec.version, rec.disk_size_gb);
  if (auto node = update_held(region, d)) return node;
  auto made = std::make_shared<K8sCloudNode>(d);
  // The token comes through the current sign-in of the node's service and e-mail: a sign-in deleted and made
  // again keeps the worker usable, and a node outliving its sign-in gets no token.
  std::weak_ptr<CloudNode> weak_node = made;
  const QString instance_id = rec.instance_id;
  K8sServiceBackend* backend = k8s_.get();
  made->set_token_provider([backend, weak_node, instance_id](bool wait) {
    const auto n = weak_node.lock();
    const auto r = n ? current_sign_in_region(n->region()) : nullptr;
    if (!r) return QString();
    return wait ? backend->worker_token(r, instance_id).first : backend->cached_worker_token(r, instance_id);
  });
  return made;
}

std::pair<QList<std::shared_ptr<CloudNode>>, OPResult> CloudManager::list_k8s_nodes(
    const std::shared_ptr<CloudRegion>& region) {
  auto [records, r] = k8s_->list_nodes(region);
  if (!r.success) return {{}, r};
  QList<std::shared_ptr<CloudNode>> out;
  for (const K8sNodeRecord& rec : records) out.append(k8s_node_from(region, rec));
  return {out, OPResult::ok()};
}

OPResult CloudManager::refresh_node_list(const std::shared_ptr<CloudRegion>& region,
                                         const std::shared_ptr<CloudAuth>& auth, const QString& username) {
  if (region && region->is_local()) return OPResult::ok();
  if (region && region->is_k8s()) {
    auto [out, r] = list_k8s_nodes(region);
    if (!r.success) return r;
    TimedLock lock(mutex_);
    nodes_.insert(region->hash_key(), out);
    return OPResult::ok();
  }
  auto [root, r] = nodes_root(region, auth);
  if (!r.success) {
    if (r.error_code == OPResultErrorCode::UNAUTHORIZED || r.error_code == OPResultErrorCode::ACCESS_DENIED)
      r.is_unauthorized = true;
    return r;
  }
  const bool keep = core_conf_glbl().sim__keep_nodes_running.get();
  note_left_running(SimNodeLauncher::handle_left_running(root, keep), keep);
  QList<std::shared_ptr<CloudNode>> out;
  for (const SimNodeStatus& st : SimNodeLauncher::list(root)) out.append(node_from(region, st.dir));
  TimedLock lock(mutex_);
  nodes_.insert(region->hash_key(), out);
  return OPResult::ok();
}

std::pair<CloudManager::Endpoint, OPResult> CloudManager::endpoint(const std::shared_ptr<CloudNode>& node) const {
  if (node && node->is_k8s()) {
    const auto rec = k8s_->record(node->uuid());
    if (!rec)
      return {Endpoint(), OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(node->name()), {},
                                         OPResultErrorCode::NOT_FOUND)};
    if (rec->state != NodeState::RUNNING || rec->ws_port <= 0)
      return {Endpoint(), OPResult::fail(QStringLiteral("The Cloud Worker %1 is %2").arg(rec->name, value(rec->state)),
                                         QStringLiteral("WebSocketBadStatusException: the Cloud Worker is not running"),
                                         OPResultErrorCode::WEBS_ERROR)};
    const auto signed_in = current_sign_in_region(node->region());
    if (!signed_in)
      return {Endpoint(),
              OPResult::fail(
                  QStringLiteral("Sign in to %1 to use the Cloud Worker %2")
                      .arg(node->region() ? node->region()->long_name : QString(), rec->name),
                  QStringLiteral("WebSocketBadStatusException: no sign-in for the worker token of %1").arg(rec->name),
                  OPResultErrorCode::UNAUTHORIZED)};
    auto [token, tr] = k8s_->worker_token(signed_in, node->instance_id());
    if (!tr.success) {
      OPResult r = tr;
      if (r.details.isEmpty())
        r.details = QStringLiteral("WebSocketBadStatusException: no worker token for %1").arg(rec->name);
      return {Endpoint(), r};
    }
    Endpoint ep;
    ep.control_url = QUrl(QStringLiteral("ws://%1:%2/node")
                              .arg(rec->host.isEmpty() ? QStringLiteral("127.0.0.1") : rec->host)
                              .arg(rec->ws_port));
    ep.token = token;
    std::weak_ptr<CloudNode> weak = node;
    ep.token_source = [weak] {
      const auto n = weak.lock();
      return n ? n->get_jwt_access_token() : QString();
    };
    return {ep, OPResult::ok()};
  }
  const QString dir = node_dir(node);
  if (dir.isEmpty())
    return {Endpoint(), OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(node ? node->name() : "none"), {},
                                       OPResultErrorCode::NOT_FOUND)};
  const SimNodeStatus st = SimNodeLauncher::status(dir);
  const QString name = st.name.isEmpty() && node ? node->name() : st.name;
  if (st.state != NodeState::RUNNING || st.ws_port <= 0)
    return {Endpoint(), OPResult::fail(st.state == NodeState::TERMINATED
                                           ? QStringLiteral("The Cloud Worker %1 was terminated").arg(name)
                                           : QStringLiteral("The Cloud Worker %1 is %2").arg(name, value(st.state)),
                                       QStringLiteral("WebSocketBadStatusException: the Cloud Worker is not running"),
                                       OPResultErrorCode::WEBS_ERROR)};
  // A connection makes this application one of the daemon's users: another's quit leaves it running.
  SimNodeLauncher::note_user(dir);
  return {Endpoint{st.ws_url(QStringLiteral("/node")), st.token()}, OPResult::ok()};
}

QString CloudManager::node_dir(const std::shared_ptr<CloudNode>& node) const {
  if (!node) return {};
  TimedLock lock(mutex_);
  return dirs_.value(node->uuid());
}

bool CloudManager::knows(const std::shared_ptr<CloudNode>& node) const {
  if (!node) return false;
  if (node->is_k8s()) return k8s_->record(node->uuid()).has_value();
  return !node_dir(node).isEmpty();
}

bool CloudManager::is_ready_now(const std::shared_ptr<CloudNode>& node) {
  if (!node) return false;
  if (node->is_k8s()) {
    auto [rec, r] = k8s_->get_node(node->region(), node->instance_id());
    if (!r.success) return false;
    k8s_node_from(node->region(), rec);
    return rec.ready;
  }
  return SimNodeLauncher::status(node_dir(node)).ready;
}

bool CloudManager::wait_until_k8s_node_ready(const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  QElapsedTimer clock;
  clock.start();
  const int step = SimEnv::fast() ? 50 : 1000;
  while (clock.elapsed() < SimNodeLauncher::READY_LIMIT_MS) {
    auto [rec, r] = k8s_->get_node(region, instance_id);
    if (r.success) {
      k8s_node_from(region, rec);
      if (rec.ready) return true;
      if (rec.state == NodeState::TERMINATED || rec.state == NodeState::STOPPED ||
          rec.state == NodeState::CAPACITY_NOT_AVAILABLE || rec.state == NodeState::SHUTTING_DOWN)
        return false;
    } else if (r.is_unauthorized || r.error_code == OPResultErrorCode::NOT_FOUND ||
               r.error_code == OPResultErrorCode::ACCESS_DENIED) {
      return false;
    }
    if (QThread::currentThread()->isInterruptionRequested()) return false;
    QThread::msleep(step);
  }
  return false;
}

OPResult CloudManager::replicate_k8s_node(const std::shared_ptr<CloudNode>& source,
                                          const std::shared_ptr<CloudNode>& target) {
  return k8s_->replicate_node(source, target);
}

std::shared_ptr<CloudNode> CloudManager::get_ready_node_next_in_line(const std::shared_ptr<CloudRegion>& region) const {
  std::shared_ptr<CloudNode> best;
  for (const auto& n : get_node_list(region)) {
    if (!n->ready()) continue;
    if (!best) {
      best = n;
      continue;
    }
    const int fa = n->free_workers().value_or(0), fb = best->free_workers().value_or(0);
    const double ma = n->free_mem_gb().value_or(0), mb = best->free_mem_gb().value_or(0);
    if (fa > fb || (fa == fb && (ma > mb || (ma == mb && n->name() < best->name())))) best = n;
  }
  return best;
}

std::pair<QList<InstanceTemplate>, OPResult> CloudManager::list_current_instance_templates(
    const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth, bool is_public) {
  if (region && region->is_local_container()) {
    QList<InstanceTemplate> out;
    try {
      // Local launches start simulated nodes: only the catalogue's versions (container_images.json) are
      // offered, whatever images a container engine holds.
      const QStringList versions = ContainerHelper().list_tvx_container_image_versions();
      int order = 1;
      for (const QString& v : versions) {
        InstanceTemplate t;
        t.instance_template_id = CoreDef::WORKER_IMAGE_REPOSITORY + QLatin1Char(':') + v;
        t.version = v;
        t.min_app_version = v;
        t.rec_app_version = v;
        t.order = order++;
        t.friendly_name = QStringLiteral("Local %1").arg(v);
        out.append(t);
      }
    } catch (const OperationError& e) {
      return {{}, e.op_result()};
    } catch (const std::exception& e) {
      return {{}, OPResult::fail(QStringLiteral("Could not list the worker images"), QString::fromUtf8(e.what()))};
    }
    return {out, OPResult::ok()};
  }
  if (region && region->is_aws()) {
    const OPResult r = SimAwsBackend::check(auth);
    if (!r.success) return {{}, r};
    QList<InstanceTemplate> out = InstanceTemplate::catalogue();
    (void)is_public;
    return {out, OPResult::ok()};
  }
  // The service lists the images this user may launch.
  if (region && region->is_k8s()) return k8s_->list_instance_templates(region);
  return {{}, no_workers(region)};
}

std::pair<QList<CloudInstanceTypeDef>, OPResult> CloudManager::list_instance_types(
    const std::shared_ptr<CloudRegion>& region) {
  if (region && region->is_k8s()) return k8s_->list_instance_types(region);
  QString cloud;
  if (region && region->is_local_container()) cloud = QStringLiteral("local");
  if (region && region->is_aws()) cloud = QStringLiteral("AWS");
  if (cloud.isEmpty()) return {{}, no_workers(region)};
  QList<CloudInstanceTypeDef> out;
  for (const CloudInstanceTypeDef& d : CloudInstances::all()) {
    if (d.cloud == cloud) out.append(d);
  }
  return {out, OPResult::ok()};
}

std::pair<std::shared_ptr<CloudNode>, OPResult> CloudManager::launch_node(const LaunchNodeArgs& a) {
  if (a.region && a.region->is_k8s()) {
    QString name = a.instance_config ? a.instance_config->name : QString();
    if (name.isEmpty()) {
      core_conf_glbl().increment_cloud_latest_node_number();
      name = QStringLiteral("Worker-%1").arg(core_conf_glbl().cloud__latest_node_number.get());
    }
    auto [rec, lr] = k8s_->launch_node(a, name);
    if (!lr.success) return {nullptr, lr};
    auto node = k8s_node_from(a.region, rec);
    {
      TimedLock lock(mutex_);
      QList<std::shared_ptr<CloudNode>>& list = nodes_[a.region->hash_key()];
      if (!list.contains(node)) list.append(node);
    }
    log_manager_glbl().get_logger().info(
        QStringLiteral("Launched Cloud Worker %1 (%2) in %3").arg(rec.name, rec.instance_id, a.region->long_name));
    return {node, lr};
  }
  auto [root, r] = nodes_root(a.region, a.auth);
  if (!r.success) return {nullptr, r};
  SimLaunchSpec spec;
  spec.nodes_root = root;
  spec.instance_id_prefix = a.region->is_local_container() ? QStringLiteral("lc-") : QStringLiteral("i-");
  spec.region_key = a.region->hash_key();
  spec.instance_type = a.instance_type_def.instance_type.isEmpty() ? QStringLiteral("local.container")
                                                                   : a.instance_type_def.instance_type;
  spec.cpu_cores = a.instance_type_def.cpu_cores > 0 ? a.instance_type_def.cpu_cores : 2;
  spec.memory_gb = a.instance_type_def.memory_gb > 0 ? a.instance_type_def.memory_gb : 4;
  spec.local_ssd_gb = a.instance_type_def.local_ssd;
  if (a.instance_config) {
    spec.name = a.instance_config->name;
    spec.disk_size_gb = a.instance_config->disk_size.value_or(0);
    if (a.instance_config->instance_template) {
      spec.template_id = a.instance_config->instance_template->instance_template_id;
      spec.version = a.instance_config->instance_template->version;
      spec.startup_script = a.instance_config->instance_template->startup_script;
    }
    QJsonObject extras;
    extras.insert("key_pair_name", a.instance_config->key_pair_name);
    if (a.instance_config->instance_profile_name)
      extras.insert("instance_profile_name", *a.instance_config->instance_profile_name);
    if (auto vpc = core_conf_glbl().network__aws_custom_vpc.get()) extras.insert("vpc", *vpc);
    if (auto subnet = core_conf_glbl().network__aws_custom_subnet.get()) extras.insert("subnet", *subnet);
    spec.extras = extras;
  }
  const QString script = a.additional_params.value(QStringLiteral("startup_script")).toString();
  if (!script.isEmpty()) spec.startup_script = script;
  spec.auto_shut_down_minutes = a.additional_params.value(QStringLiteral("auto_shut_down_minutes")).toInt();
  if (spec.name.isEmpty()) {
    core_conf_glbl().increment_cloud_latest_node_number();
    spec.name = QStringLiteral("Worker-%1").arg(core_conf_glbl().cloud__latest_node_number.get());
  }
  auto [st, lr] = SimNodeLauncher::launch(spec);
  // A launch that did not start removed its folder: there is no node to read.
  if (st.dir.isEmpty() || !QFileInfo::exists(st.dir)) return {nullptr, lr};
  auto node = node_from(a.region, st.dir);
  {
    TimedLock lock(mutex_);
    QList<std::shared_ptr<CloudNode>>& list = nodes_[a.region->hash_key()];
    if (!list.contains(node)) list.append(node);
  }
  log_manager_glbl().get_logger().info(QStringLiteral("Launched Cloud Worker %1 (%2)").arg(st.name, st.instance_id));
  return {node, lr};
}

namespace {

QString find_dir(CloudManager& m, const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  return m.node_dir(m.find_node_by_instance_id(instance_id, region));
}

}  // namespace

OPResult CloudManager::start_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                                  const QString& instance_id, bool reboot) {
  if (region && region->is_k8s()) {
    const OPResult r = k8s_->start_node(region, instance_id, reboot);
    refresh_node_list(region, auth);
    return r;
  }
  if (auto [root, r] = nodes_root(region, auth); !r.success) return r;
  if (find_dir(*this, region, instance_id).isEmpty()) refresh_node_list(region, auth);
  const QString dir = find_dir(*this, region, instance_id);
  if (dir.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(instance_id), {}, OPResultErrorCode::NOT_FOUND);
  const OPResult r = SimNodeLauncher::start(dir, reboot);
  node_from(region, dir);
  return r;
}

OPResult CloudManager::stop_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                                 const QString& instance_id) {
  if (region && region->is_k8s()) return k8s_->stop_node(region, instance_id);
  if (auto [root, r] = nodes_root(region, auth); !r.success) return r;
  if (find_dir(*this, region, instance_id).isEmpty()) refresh_node_list(region, auth);
  const QString dir = find_dir(*this, region, instance_id);
  if (dir.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(instance_id), {}, OPResultErrorCode::NOT_FOUND);
  const OPResult r = SimNodeLauncher::stop(dir);
  node_from(region, dir);
  return r;
}

OPResult CloudManager::terminate_node(const std::shared_ptr<CloudRegion>& region,
                                      const std::shared_ptr<CloudAuth>& auth, const QString& instance_id) {
  if (region && region->is_k8s()) {
    const OPResult r = k8s_->terminate_node(region, instance_id);
    // The service keeps the record a while: the tab shows the final state.
    refresh_node_list(region, auth);
    return r;
  }
  if (auto [root, r] = nodes_root(region, auth); !r.success) return r;
  if (find_dir(*this, region, instance_id).isEmpty()) refresh_node_list(region, auth);
  const QString dir = find_dir(*this, region, instance_id);
  if (dir.isEmpty())
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker %1").arg(instance_id), {}, OPResultErrorCode::NOT_FOUND);
  const OPResult r = SimNodeLauncher::terminate(dir);
  node_from(region, dir);
  // A removed container leaves nothing to list; cloud instances stay visible as terminated for a while.
  if (r.success && region->is_local_container()) {
    QDir(dir).removeRecursively();
    refresh_node_list(region, auth);
  }
  return r;
}

}  // namespace tavrixcore
