/*
 * Keeps one worker client per manager, tests it with a heartbeat on each request for it and
 * creates another when the test fails.
 */
#include "tavrixcore/api_manager/webs_client_manager.h"

#include <thread>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/heart_beat_request.h"

namespace tavrixcore {

WebsClientManager::~WebsClientManager() = default;

std::pair<std::shared_ptr<WebsClient>, OPResult> WebsClientManager::get_webs_client() {
  std::lock_guard<std::mutex> g(mutex_);
  if (client_) {
    const OPResult alive = client_->send(HeartBeatRequest(), APIManager::HEARTBEAT_TIMEOUT_MS)->op_result;
    if (alive.success) return {client_, alive};
    client_->close();
    client_.reset();
  }
  // Runs with mutex_ held, so a second caller waits and shares the new worker. On failure client_
  // stays empty and the next call tries again.
  auto [client, id, r] = api_manager_glbl().create_worker(node_);
  if (!r.success) return {nullptr, r};
  client_ = client;
  return {client_, r};
}

void WebsClientManager::delete_() {
  std::shared_ptr<WebsClient> c;
  {
    std::lock_guard<std::mutex> g(mutex_);
    c.swap(client_);
  }
  if (c) api_manager_glbl().kill_worker(node_, c->worker_id(), c->worker_uuid());
}

void WebsClientManager::delete_async() {
  std::shared_ptr<WebsClient> c;
  {
    std::lock_guard<std::mutex> g(mutex_);
    c.swap(client_);
  }
  if (!c) return;
  // The thread holds its own copies because it may outlive this manager.
  auto node = node_;
  std::thread([node, c] { api_manager_glbl().kill_worker(node, c->worker_id(), c->worker_uuid()); }).detach();
}

}  // namespace tavrixcore
