#include "cloud/cloud_worker_caches.h"

using tavrixcore::CloudInstanceTypeDef;
using tavrixcore::InstanceTemplate;
using tavrixcore::TimedLock;

std::optional<QList<InstanceTemplate>> CloudWorkerCaches::get_instance_templates(const RegionPtr& region) {
  TimedLock lock(_instance_template_holder_lock);
  if (!region) return std::nullopt;
  const auto it = _instance_template_holder.constFind(region->hash_key());
  if (it == _instance_template_holder.constEnd()) return std::nullopt;
  return *it;
}

void CloudWorkerCaches::set_instance_templates(const RegionPtr& region, const QList<InstanceTemplate>& templates) {
  TimedLock lock(_instance_template_holder_lock);
  _instance_template_holder.insert(region->hash_key(), templates);
}

std::optional<QList<CloudInstanceTypeDef>> CloudWorkerCaches::get_instance_types(const RegionPtr& region) {
  TimedLock lock(_instance_type_holder_lock);
  if (!region) return std::nullopt;
  const auto it = _instance_type_holder.constFind(region->hash_key());
  if (it == _instance_type_holder.constEnd()) return std::nullopt;
  return *it;
}

void CloudWorkerCaches::set_instance_types(const RegionPtr& region, const QList<CloudInstanceTypeDef>& types) {
  TimedLock lock(_instance_type_holder_lock);
  _instance_type_holder.insert(region->hash_key(), types);
}

CloudNodeState CloudWorkerCaches::get_cloud_node_state(const QString& instance_id) {
  TimedLock lock(_cloud_node_state_list_lock);
  for (const CloudNodeState& s : _cloud_node_state_list)
    if (s.instance_id == instance_id) return s;
  return CloudNodeState(instance_id);
}

void CloudWorkerCaches::update_cloud_node_state(const CloudNodeState& state) {
  TimedLock lock(_cloud_node_state_list_lock);
  for (CloudNodeState& s : _cloud_node_state_list) {
    if (s.instance_id == state.instance_id) {
      s = state;
      return;
    }
  }
  _cloud_node_state_list.append(state);
}

std::optional<QList<CloudWorkerCaches::AnnouncedNode>> CloudWorkerCaches::_get_cached_nodes(const RegionPtr& region) {
  TimedLock lock(_region_nodes_hashset_lock);
  const auto it = _region_nodes_hashset.constFind(region->hash_key());
  if (it == _region_nodes_hashset.constEnd()) return std::nullopt;
  return *it;
}

void CloudWorkerCaches::_set_region_nodes_hashset(const RegionPtr& region, const QList<AnnouncedNode>& nodes) {
  TimedLock lock(_region_nodes_hashset_lock);
  _region_nodes_hashset.insert(region->hash_key(), nodes);
}
