#include "tavrixcore/cloud_def/cloud_node.h"

#include <cmath>

#include <QVariantList>

namespace tavrixcore {

namespace {
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Memory in GB as people read it: two decimals ("23.51"), so every view shows the same short figure.
double gib_of(qint64 bytes) { return std::round(bytes / kGiB * 100.0) / 100.0; }
}  // namespace

CloudNode::CloudNode(CloudNodeData data) : d_(std::move(data)) {}

CloudNode::~CloudNode() = default;

#define TVX_NODE_GET(type, member) \
  type CloudNode::member() const { \
    TimedLock lock(mutex_);        \
    return d_.member;              \
  }

TVX_NODE_GET(QString, uuid)
TVX_NODE_GET(QString, instance_id)
TVX_NODE_GET(QString, name)
TVX_NODE_GET(std::shared_ptr<CloudRegion>, region)
TVX_NODE_GET(NodeState, state)
TVX_NODE_GET(bool, ready)
TVX_NODE_GET(QString, version)
TVX_NODE_GET(CloudInstanceTypeDef, instance_type_def)
TVX_NODE_GET(std::shared_ptr<CloudInstanceConfig>, instance_config)
TVX_NODE_GET(std::optional<qint64>, disk_total)
TVX_NODE_GET(std::optional<qint64>, disk_free)
TVX_NODE_GET(std::optional<int>, max_workers)
TVX_NODE_GET(QList<int>, worker_id_list)
TVX_NODE_GET(std::optional<NodeSystemStat>, system_stat)
TVX_NODE_GET(QString, dns_address)

#undef TVX_NODE_GET

void CloudNode::set_ready(bool ready) {
  TimedLock lock(mutex_);
  d_.ready = ready;
}

void CloudNode::set_worker_id_list(const QList<int>& ids) {
  TimedLock lock(mutex_);
  d_.worker_id_list = ids;
}

bool CloudNode::is_active() const {
  const NodeState s = state();
  return s == NodeState::PENDING || s == NodeState::STARTING || s == NodeState::RUNNING;
}

bool CloudNode::is_inactive() const { return !is_active(); }

bool CloudNode::can_start() const { return !is_k8s() && state() == NodeState::STOPPED; }

bool CloudNode::can_stop() const { return !is_k8s() && state() == NodeState::RUNNING; }

bool CloudNode::can_reboot() const { return !is_k8s() && state() == NodeState::RUNNING; }

bool CloudNode::can_reset() const { return state() == NodeState::RUNNING; }

bool CloudNode::can_be_terminated() const {
  const NodeState s = state();
  return s != NodeState::TERMINATED && s != NodeState::SHUTTING_DOWN;
}

std::optional<double> CloudNode::cpu_cores() const {
  TimedLock lock(mutex_);
  if (d_.instance_type_def.instance_type.isEmpty()) return std::nullopt;
  return d_.instance_type_def.cpu_cores;
}

std::optional<double> CloudNode::gpu_cores() const {
  TimedLock lock(mutex_);
  if (d_.instance_type_def.instance_type.isEmpty()) return std::nullopt;
  return d_.instance_type_def.gpu_cores;
}

std::optional<double> CloudNode::total_mem_gb() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat) return std::nullopt;
  return gib_of(d_.system_stat->total_mem_bytes);
}

std::optional<double> CloudNode::free_mem_gb() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat) return std::nullopt;
  return gib_of(d_.system_stat->free_mem_bytes);
}

std::optional<double> CloudNode::free_mem_percentage() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat || d_.system_stat->total_mem_bytes <= 0) return std::nullopt;
  return 100.0 * d_.system_stat->free_mem_bytes / d_.system_stat->total_mem_bytes;
}

std::optional<qint64> CloudNode::free_mem_bytes() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat) return std::nullopt;
  return d_.system_stat->free_mem_bytes;
}

std::optional<double> CloudNode::disk_free_percentage() const {
  TimedLock lock(mutex_);
  if (!d_.disk_total || !d_.disk_free || *d_.disk_total <= 0) return std::nullopt;
  return 100.0 * *d_.disk_free / *d_.disk_total;
}

std::optional<int> CloudNode::workers_count() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat) return std::nullopt;
  return d_.system_stat->workers_count;
}

std::optional<int> CloudNode::free_workers() const {
  TimedLock lock(mutex_);
  if (!d_.system_stat || !d_.max_workers) return std::nullopt;
  return std::max(0, *d_.max_workers - d_.system_stat->workers_count);
}

QString CloudNode::short_desc() const {
  TimedLock lock(mutex_);
  return QStringLiteral("%1 (%2, %3)")
      .arg(d_.name, d_.instance_type_def.instance_type, d_.region ? d_.region->long_name : QString());
}

std::pair<std::optional<qint64>, std::optional<qint64>> CloudNode::get_worker_stat(std::optional<int> worker_id) const {
  TimedLock lock(mutex_);
  if (!worker_id || !d_.system_stat) return {std::nullopt, std::nullopt};
  const auto it = d_.system_stat->workers.constFind(*worker_id);
  if (it == d_.system_stat->workers.cend()) return {std::nullopt, std::nullopt};
  return {it->first, it->second};
}

QVariantMap CloudNode::to_dict() const {
  const CloudNodeData d = data();
  auto opt = [](const auto& v) { return v ? QVariant::fromValue(*v) : QVariant(); };
  QVariantList ids;
  for (int id : d.worker_id_list) ids << id;
  QVariantMap stat;
  if (d.system_stat) {
    stat.insert(QStringLiteral("free_mem_bytes"), d.system_stat->free_mem_bytes);
    stat.insert(QStringLiteral("total_mem_bytes"), d.system_stat->total_mem_bytes);
    stat.insert(QStringLiteral("workers_count"), d.system_stat->workers_count);
    QVariantMap workers;
    for (auto it = d.system_stat->workers.cbegin(); it != d.system_stat->workers.cend(); ++it)
      workers.insert(QString::number(it.key()), QVariantList{it->first, it->second});
    stat.insert(QStringLiteral("workers"), workers);
  }
  return QVariantMap{
      {QStringLiteral("uuid"), d.uuid},
      {QStringLiteral("instance_id"), d.instance_id},
      {QStringLiteral("name"), d.name},
      {QStringLiteral("region"), d.region ? d.region->hash_key() : QString()},
      {QStringLiteral("state"), tavrixcore::name(d.state)},
      {QStringLiteral("ready"), d.ready},
      {QStringLiteral("version"), d.version},
      {QStringLiteral("instance_type"), d.instance_type_def.instance_type},
      {QStringLiteral("instance_config"), d.instance_config ? d.instance_config->uuid : QString()},
      {QStringLiteral("instance_template"), d.instance_config && d.instance_config->instance_template
                                                ? d.instance_config->instance_template->instance_template_id
                                                : QString()},
      {QStringLiteral("disk_total"), opt(d.disk_total)},
      {QStringLiteral("disk_free"), opt(d.disk_free)},
      {QStringLiteral("max_workers"), opt(d.max_workers)},
      {QStringLiteral("worker_id_list"), ids},
      {QStringLiteral("system_stat"), d.system_stat ? QVariant(stat) : QVariant()},
      {QStringLiteral("dns_address"), d.dns_address},
      {QStringLiteral("is_k8s"), is_k8s()},
      {QStringLiteral("is_aws_ami"), is_aws_ami()},
      {QStringLiteral("is_local_container"), is_local_container()},
  };
}

CloudNodeData CloudNode::data() const {
  TimedLock lock(mutex_);
  return d_;
}

void CloudNode::update(const CloudNodeData& data, bool keep_app_fields) {
  TimedLock lock(mutex_);
  const bool ready = d_.ready;
  const QList<int> ids = d_.worker_id_list;
  d_ = data;
  if (keep_app_fields) {
    d_.ready = ready;
    d_.worker_id_list = ids;
  }
}

}  // namespace tavrixcore
