/*
 * Serves Kubernetes service regions by sending node calls through a K8sConsoleClient, cached per
 * region hash key. Node records that come back are remembered by uuid for record(), and worker
 * tokens are cached by region and instance id. mutex_ guards these caches and the list of
 * renewals; it is released before the service is called, so a slow answer does not hold up
 * lookups. Background token renewals run on their own threads, which shut_down() joins before the
 * object goes away.
 */
#include "tavrixcore/cloud_node/k8s_service_backend.h"

#include <thread>

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

namespace {

OPResult not_a_service_region(const std::shared_ptr<CloudRegion>& region) {
  return OPResult::fail(
      QStringLiteral("The region %1 is not a Kubernetes service region").arg(region ? region->to_string() : "none"), {},
      OPResultErrorCode::INVALID_INPUT);
}

// A refused sign-in is told apart so that the application can ask for a new one.
OPResult marked(OPResult r) {
  if (!r.success && r.error_code == OPResultErrorCode::UNAUTHORIZED) r.is_unauthorized = true;
  return r;
}

}  // namespace

// Returns null for a region of another type, which the callers turn into not_a_service_region().
std::shared_ptr<K8sConsoleClient> K8sServiceBackend::client(const std::shared_ptr<CloudRegion>& region) {
  auto k8s = std::dynamic_pointer_cast<K8sRegion>(region);
  if (!k8s) return nullptr;
  const auto config = k8s->k8s_config();
  const QString key = k8s->hash_key();
  {
    TimedLock lock(mutex_);
    const auto it = clients_.constFind(key);
    // The cache holds the config weakly and compares object identity, so a client is reused only
    // while the very config it was made for is still alive and current.
    if (it != clients_.constEnd() && it->config.lock() == config) return it->client;
  }
  // A new sign-in (another config object) gets a new client; made outside the lock.
  auto made = std::make_shared<K8sConsoleClient>(k8s);
  TimedLock lock(mutex_);
  // Two threads can both miss and each make a client. The later insert stays in the cache, and the
  // earlier caller's shared pointer keeps its own client usable.
  clients_.insert(key, CachedClient{config, made});
  return made;
}

std::pair<QList<K8sNodeRecord>, OPResult> K8sServiceBackend::list_nodes(const std::shared_ptr<CloudRegion>& region) {
  auto c = client(region);
  if (!c) return {{}, not_a_service_region(region)};
  auto [records, r] = c->list_nodes();
  if (!r.success) return {{}, marked(r)};
  for (const K8sNodeRecord& rec : records) remember(rec);
  return {records, r};
}

std::pair<K8sNodeRecord, OPResult> K8sServiceBackend::get_node(const std::shared_ptr<CloudRegion>& region,
                                                               const QString& instance_id) {
  auto c = client(region);
  if (!c) return {{}, not_a_service_region(region)};
  auto [rec, r] = c->get_node(instance_id);
  if (!r.success) return {{}, marked(r)};
  remember(rec);
  return {rec, r};
}

std::pair<QList<CloudInstanceTypeDef>, OPResult> K8sServiceBackend::list_instance_types(
    const std::shared_ptr<CloudRegion>& region) {
  auto c = client(region);
  if (!c) return {{}, not_a_service_region(region)};
  auto [types, r] = c->list_instance_types();
  // The list is passed on even with a failed result, so check the result before using the types.
  return {types, marked(r)};
}

std::pair<QList<InstanceTemplate>, OPResult> K8sServiceBackend::list_instance_templates(
    const std::shared_ptr<CloudRegion>& region) {
  auto c = client(region);
  if (!c) return {{}, not_a_service_region(region)};
  auto [templates, r] = c->list_instance_templates();
  return {templates, marked(r)};
}

std::pair<K8sNodeRecord, OPResult> K8sServiceBackend::launch_node(const LaunchNodeArgs& a, const QString& name) {
  auto c = client(a.region);
  if (!c) return {{}, not_a_service_region(a.region)};
  K8sLaunchRequest req;
  req.name = name;
  req.instance_type = a.instance_type_def.instance_type;
  req.additional_params = a.additional_params;
  if (a.instance_config) {
    // Without a chosen disk size the request carries 0.
    req.disk_size_gb = a.instance_config->disk_size.value_or(0);
    if (a.instance_config->instance_template) {
      req.template_id = a.instance_config->instance_template->instance_template_id;
      const QString script = a.instance_config->instance_template->startup_script;
      // A startup script given in the caller's additional_params wins over the template's.
      if (!script.isEmpty() && !req.additional_params.contains(QStringLiteral("startup_script")))
        req.additional_params.insert(QStringLiteral("startup_script"), script);
    }
  }
  if (req.template_id.isEmpty()) {
    // Without a chosen image, the service's first standard one.
    auto [templates, tr] = c->list_instance_templates();
    if (!tr.success) return {{}, marked(tr)};
    const InstanceTemplate* first = nullptr;
    for (const InstanceTemplate& t : templates)
      if (t.order && (!first || *t.order < *first->order)) first = &t;
    if (!first)
      return {{},
              OPResult::fail(QStringLiteral("The service %1 offers no worker image").arg(c->host_url()), {},
                             OPResultErrorCode::NOT_FOUND)};
    // first points into templates, which ends with this block, so the id is copied out here.
    req.template_id = first->instance_template_id;
  }
  auto [rec, r] = c->launch_node(req);
  if (!r.success) return {{}, marked(r)};
  remember(rec);
  return {rec, r};
}

OPResult K8sServiceBackend::start_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id,
                                       bool reboot) {
  auto c = client(region);
  if (!c) return not_a_service_region(region);
  return marked(reboot ? c->reboot_node(instance_id) : c->start_node(instance_id));
}

OPResult K8sServiceBackend::stop_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  (void)region;
  // Fails without asking the service, whatever the region or the worker's state.
  return OPResult::fail(
      QStringLiteral("The Cloud Worker %1 runs in a Kubernetes service region: it cannot be stopped, only "
                     "terminated")
          .arg(instance_id),
      {}, OPResultErrorCode::NOT_SUPPORTED);
}

OPResult K8sServiceBackend::terminate_node(const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  auto c = client(region);
  if (!c) return not_a_service_region(region);
  const OPResult r = marked(c->terminate_node(instance_id));
  if (r.success) {
    TimedLock lock(mutex_);
    // Drops the cached token only after the service accepted the termination. The remembered node
    // record stays available through record().
    tokens_.remove(token_key(region, instance_id));
  }
  return r;
}

OPResult K8sServiceBackend::replicate_node(const std::shared_ptr<CloudNode>& source,
                                           const std::shared_ptr<CloudNode>& target) {
  if (!source || !target)
    return OPResult::fail(QStringLiteral("Replication needs a source and a target Cloud Worker"), {},
                          OPResultErrorCode::INVALID_INPUT);
  // Regions are compared by hash key, so two separate region objects with equal keys pass. One
  // client then serves both workers.
  if (!target->region() || !source->region() || target->region()->hash_key() != source->region()->hash_key())
    return OPResult::fail(QStringLiteral("%1 and %2 are not Cloud Workers of the same service sign-in")
                              .arg(source->name(), target->name()),
                          {}, OPResultErrorCode::INVALID_INPUT);
  auto c = client(source->region());
  if (!c) return not_a_service_region(source->region());
  return marked(c->replicate_node(source->instance_id(), target->instance_id()));
}

// Hands out a copy, so the caller holds nothing that a later remember() could change. It is the
// last record seen, not a fresh query.
std::optional<K8sNodeRecord> K8sServiceBackend::record(const QString& node_uuid) const {
  TimedLock lock(mutex_);
  const auto it = records_.constFind(node_uuid);
  if (it == records_.constEnd()) return std::nullopt;
  return *it;
}

void K8sServiceBackend::remember(const K8sNodeRecord& rec) {
  // The uuid is the map key; without this check, records lacking one would overwrite each other
  // under the empty key.
  if (rec.uuid.isEmpty()) return;
  TimedLock lock(mutex_);
  records_.insert(rec.uuid, rec);
}

QString K8sServiceBackend::token_key(const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  // A hash key "abc" and instance "w1" give "abc#w1", so the same instance id under another
  // sign-in has its own token. A null region gives "#w1".
  return (region ? region->hash_key() : QString()) + QLatin1Char('#') + instance_id;
}

// May wait for the service, unlike cached_worker_token(), which runs it on a background thread.
std::pair<QString, OPResult> K8sServiceBackend::worker_token(const std::shared_ptr<CloudRegion>& region,
                                                             const QString& instance_id) {
  const QString key = token_key(region, instance_id);
  {
    TimedLock lock(mutex_);
    const auto it = tokens_.constFind(key);
    // A token close to its end counts as missing. If the lead were 60 seconds, one with 90 seconds
    // left would be returned and one with 30 would be fetched anew.
    if (it != tokens_.constEnd() && it->expires_at > CoreClock::now_utc().addSecs(TOKEN_RENEW_AHEAD_S))
      return {it->token, OPResult::ok()};
  }
  auto c = client(region);
  if (!c) return {QString(), not_a_service_region(region)};
  auto [token, r] = c->get_node_token(instance_id);
  if (!r.success || token.token.isEmpty()) return {QString(), marked(r)};
  TimedLock lock(mutex_);
  // Stored in UTC to match the now_utc() it is compared with. An empty token never gets this far,
  // so it is not cached.
  tokens_.insert(key, CachedToken{token.token, token.expires_at.toUTC()});
  return {token.token, OPResult::ok()};
}

K8sServiceBackend::~K8sServiceBackend() { shut_down(); }

void K8sServiceBackend::shut_down() {
  // Set before the lock is taken: a concurrent cached_worker_token() either sees the flag and
  // starts no thread, or has already added its thread to the list swapped out below.
  stopping_ = true;
  std::list<Renewal> running;
  {
    TimedLock lock(mutex_);
    running.swap(renewals_);
  }
  // Joined without the mutex, because a renewal needs it to store its token and clear its key;
  // holding it here would deadlock. A second call finds an empty list.
  for (Renewal& r : running)
    if (r.thread.joinable()) r.thread.join();
}

// Call with mutex_ held. The join cannot deadlock, since a renewal sets done only after its last
// use of the mutex.
void K8sServiceBackend::reap_renewals() {
  for (auto it = renewals_.begin(); it != renewals_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = renewals_.erase(it);
    } else {
      ++it;
    }
  }
}

// Does not wait for the service. It returns the cached token while that is still valid, otherwise
// an empty string, and starts a renewal when one is due. The first call for a worker thus usually
// returns empty, and a later one finds the token.
QString K8sServiceBackend::cached_worker_token(const std::shared_ptr<CloudRegion>& region, const QString& instance_id) {
  if (!region) return {};
  const QString key = token_key(region, instance_id);
  const QDateTime now = CoreClock::now_utc();
  QString token;
  bool renew = false;
  {
    TimedLock lock(mutex_);
    const auto it = tokens_.constFind(key);
    if (it != tokens_.constEnd() && it->expires_at > now) token = it->token;
    // With a lead of 60 seconds, a token with 30 left would be returned and also renewed. A key
    // already in renewing_ starts no second thread.
    renew =
        (it == tokens_.constEnd() || it->expires_at <= now.addSecs(TOKEN_RENEW_AHEAD_S)) && !renewing_.contains(key);
    if (renew) renewing_.insert(key);
  }
  if (renew) {
    TimedLock lock(mutex_);
    reap_renewals();
    if (stopping_) {
      // No thread will run to clear the mark, so it is taken back here.
      renewing_.remove(key);
    } else {
      auto done = std::make_shared<std::atomic<bool>>(false);
      // The thread uses this, which stays valid because the destructor joins it through
      // shut_down(). The region is captured as a shared pointer and lives as long as the thread
      // needs it.
      renewals_.push_back(Renewal{std::thread([this, region, instance_id, key, done] {
                                    // A service that does not answer is given up at shut-down.
                                    ServiceHttp::CancelScope cancel(&stopping_);
                                    // An exception leaving a thread function would end the
                                    // process. A failed renewal is dropped, and a later call tries
                                    // again.
                                    try {
                                      worker_token(region, instance_id);
                                    } catch (...) {
                                    }
                                    try {
                                      TimedLock lock(mutex_);
                                      // Cleared after success and failure alike; a key left in the
                                      // set would block every later renewal for this worker.
                                      renewing_.remove(key);
                                    } catch (...) {
                                    }
                                    *done = true;
                                  }),
                                  done});
    }
  }
  return token;
}

}  // namespace tavrixcore
