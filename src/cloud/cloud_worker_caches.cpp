/*
 * Keeps the last loaded or announced data per region, and one state record per worker, for the
 * Cloud Worker manager. Region lookups and stores go through two shared templates that take the
 * map together with its own lock, so work on one cache doesn't hold up another. Results are handed
 * out by value, and a changed copy reaches the cache only through the matching setter.
 */
#include "cloud/cloud_worker_caches.h"

using tavrixcore::CloudInstanceTypeDef;
using tavrixcore::InstanceTemplate;
using tavrixcore::TimedLock;
using tavrixcore::TimedMutex;

namespace {

// The region-keyed caches share one shape: a map by the region's hash key behind its own lock.
template <class T>
std::optional<T> find_locked(TimedMutex& mutex, const QMap<QString, T>& values,
                             const CloudWorkerCaches::RegionPtr& region) {
  TimedLock lock(mutex);
  // A null region reads as a missing entry. An empty list that was stored still comes back as a
  // list, so "loaded, none found" differs from "never loaded".
  if (!region) return std::nullopt;
  const auto it = values.constFind(region->hash_key());
  if (it == values.constEnd()) return std::nullopt;
  return *it;
}

// Replaces the region's earlier entry whole, without merging. The region must not be null here,
// unlike in the lookup.
template <class T>
void store_locked(TimedMutex& mutex, QMap<QString, T>& values, const CloudWorkerCaches::RegionPtr& region,
                  const T& value) {
  TimedLock lock(mutex);
  values.insert(region->hash_key(), value);
}

}  // namespace

std::optional<QList<InstanceTemplate>> CloudWorkerCaches::get_instance_templates(const RegionPtr& region) {
  return find_locked(_instance_template_holder_lock, _instance_template_holder, region);
}

void CloudWorkerCaches::set_instance_templates(const RegionPtr& region, const QList<InstanceTemplate>& templates) {
  store_locked(_instance_template_holder_lock, _instance_template_holder, region, templates);
}

std::optional<QList<CloudInstanceTypeDef>> CloudWorkerCaches::get_instance_types(const RegionPtr& region) {
  return find_locked(_instance_type_holder_lock, _instance_type_holder, region);
}

void CloudWorkerCaches::set_instance_types(const RegionPtr& region, const QList<CloudInstanceTypeDef>& types) {
  store_locked(_instance_type_holder_lock, _instance_type_holder, region, types);
}

CloudNodeState CloudWorkerCaches::get_cloud_node_state(const QString& instance_id) {
  TimedLock lock(_cloud_node_state_list_lock);
  for (const CloudNodeState& s : _cloud_node_state_list)
    if (s.instance_id == instance_id) return s;
  // Nothing is appended here, so asking about an unknown worker leaves the list as it was.
  return CloudNodeState(instance_id);
}

void CloudWorkerCaches::update_cloud_node_state(const CloudNodeState& state) {
  TimedLock lock(_cloud_node_state_list_lock);
  for (CloudNodeState& s : _cloud_node_state_list) {
    if (s.instance_id == state.instance_id) {
      s = state;
      // Returning after the replacement keeps one record per instance id; the append below is
      // reached only for an id not yet listed.
      return;
    }
  }
  _cloud_node_state_list.append(state);
}

std::optional<QList<CloudWorkerCaches::AnnouncedNode>> CloudWorkerCaches::_get_cached_nodes(const RegionPtr& region) {
  return find_locked(_region_nodes_hashset_lock, _region_nodes_hashset, region);
}

void CloudWorkerCaches::_set_region_nodes_hashset(const RegionPtr& region, const QList<AnnouncedNode>& nodes) {
  store_locked(_region_nodes_hashset_lock, _region_nodes_hashset, region, nodes);
}
