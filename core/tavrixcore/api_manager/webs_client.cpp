/*
 * Sends typed requests over a worker connection and keeps the process-wide lists of worker
 * clients. send() connects on demand, passes the request as JSON and has ResponseFactory rebuild
 * the answer. The pool keeps two lists under one mutex: weak references to added clients and
 * strong references to released ones.
 */
#include "tavrixcore/api_manager/webs_client.h"

#include <mutex>

#include "tavrixcore/api_manager/response_factory.h"

namespace tavrixcore {

namespace {

std::mutex& pool_mutex() {
  static std::mutex m;
  return m;
}
// Weak entries do not keep a client alive, so readers must lock() each one and allow for null.
QList<std::weak_ptr<WebsClient>>& pool() {
  static QList<std::weak_ptr<WebsClient>> p;
  return p;
}
// These strong references keep a client alive after its last user has dropped it.
QList<std::shared_ptr<WebsClient>>& released() {
  static QList<std::shared_ptr<WebsClient>> r;
  return r;
}

}  // namespace

WebsClient::WebsClient(std::shared_ptr<CloudNode> node, int worker_id, QString worker_uuid, QUrl url, QString token,
                       std::function<QString()> token_source)
    : node_(std::move(node)),
      worker_id_(worker_id),
      worker_uuid_(std::move(worker_uuid)),
      conn_(std::move(url), token, std::move(token_source)) {}

WebsClient::~WebsClient() { conn_.close(); }

bool WebsClient::is_open() const { return conn_.is_open(); }

void WebsClient::close() { conn_.close(); }

std::shared_ptr<Response> WebsClient::send(const Request& request, int timeout_ms, const QByteArray& payload,
                                           const QString& payload_kind, QByteArray* payload_out,
                                           const std::function<void(const WireEnvelope&)>& on_part) {
  auto fail = [](const OPResult& r) {
    auto resp = std::make_shared<Response>();
    resp->op_result = r;
    return resp;
  };
  if (!conn_.is_open()) {
    const OPResult opened = conn_.open();
    if (!opened.success) return fail(opened);
  }
  auto [env, result] =
      conn_.request(request.type_name(), request.to_json(), payload, payload_kind, timeout_ms, on_part);
  // An empty type means no answer arrived, and result says why. An answer that reports a failure
  // has a type and goes on to the factory.
  if (env.type.isEmpty()) return fail(result);
  std::shared_ptr<Response> resp;
  try {
    resp = ResponseFactory::from_json(env.type, env.body);
  } catch (const std::exception& e) {
    return fail(OPResult::fail(QStringLiteral("The Cloud Worker sent an unreadable answer"),
                               QString::fromUtf8(e.what()), OPResultErrorCode::INTERNAL));
  }
  // Reached only with a readable answer; on the failure paths above the caller's buffer stays
  // untouched.
  if (payload_out) *payload_out = env.payload;
  return resp;
}

void WebsClient::set_owner(const std::shared_ptr<void>& owner) {
  owner_ = owner;
  has_owner_ = static_cast<bool>(owner);
}

// An owner that was destroyed without calling set_owner(nullptr) counts as no owner.
bool WebsClient::is_owned() const { return has_owner_ && !owner_.expired(); }

void WebsClientPool::add(const std::shared_ptr<WebsClient>& client) {
  std::lock_guard<std::mutex> g(pool_mutex());
  pool().append(client);
}

void WebsClientPool::release(const std::shared_ptr<WebsClient>& client) {
  if (!client) return;
  client->set_owner(nullptr);
  std::lock_guard<std::mutex> g(pool_mutex());
  if (!released().contains(client)) released().append(client);
}

void WebsClientPool::remove(const WebsClient* client) {
  std::lock_guard<std::mutex> g(pool_mutex());
  released().removeIf([client](const std::shared_ptr<WebsClient>& c) { return c.get() == client; });
  // Entries whose client is already gone are swept out in the same pass.
  pool().removeIf([client](const std::weak_ptr<WebsClient>& w) {
    auto c = w.lock();
    return !c || c.get() == client;
  });
}

QList<std::shared_ptr<WebsClient>> WebsClientPool::clients(const QString& node_uuid) {
  std::lock_guard<std::mutex> g(pool_mutex());
  QList<std::shared_ptr<WebsClient>> out;
  for (const auto& w : pool()) {
    auto c = w.lock();
    if (c && c->node() && c->node()->uuid() == node_uuid) out.append(c);
  }
  return out;
}

// Clients are collected under the lock and closed after it is let go, so a slow close does not
// hold up other pool calls.
QList<int> WebsClientPool::flush(const QString& node_uuid) {
  QList<std::shared_ptr<WebsClient>> flushed;
  {
    std::lock_guard<std::mutex> g(pool_mutex());
    pool().removeIf([&](const std::weak_ptr<WebsClient>& w) {
      auto c = w.lock();
      if (!c) return true;
      if (c->node() && c->node()->uuid() == node_uuid && !c->is_owned()) {
        flushed.append(c);
        return true;
      }
      return false;
    });
    released().removeIf([&](const std::shared_ptr<WebsClient>& c) {
      if (!c->node() || c->node()->uuid() != node_uuid) return false;
      // A released client is usually in both lists; this test keeps its id from being returned
      // twice.
      if (!flushed.contains(c)) flushed.append(c);
      return true;
    });
  }
  QList<int> ids;
  for (const auto& c : flushed) {
    c->close();
    ids.append(c->worker_id());
  }
  return ids;
}

}  // namespace tavrixcore
