#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/typed_reply.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/cloud_def/cloud_node.h"

namespace tavrixcore {

// A connection to one worker process of a Cloud Worker. Requests may run concurrently from several threads.
class WebsClient {
 public:
  // token_source, when given, gives the token of each (re)connection.
  WebsClient(std::shared_ptr<CloudNode> node, int worker_id, QString worker_uuid, QUrl url, QString token,
             std::function<QString()> token_source = {});
  ~WebsClient();
  WebsClient(const WebsClient&) = delete;
  WebsClient& operator=(const WebsClient&) = delete;

  std::shared_ptr<CloudNode> node() const { return node_; }
  int worker_id() const { return worker_id_; }
  QString worker_uuid() const { return worker_uuid_; }
  bool is_open() const;
  void close();
  // True when the client talks to this address behind this token (a restarted service has others).
  bool same_endpoint(const QUrl& url, const QString& token) const {
    return conn_.url() == url && conn_.has_token(token);
  }

  // Sends the request (connecting first when needed) and returns the answer as its record type; a failure
  // comes back as a generic Response carrying it. `payload` holds TVXF frames or bytes; `payload_out`, when
  // given, gets the answer's payload.
  std::shared_ptr<Response> send(const Request& request, int timeout_ms = WireConnection::DEFAULT_TIMEOUT_MS,
                                 const QByteArray& payload = {}, const QString& payload_kind = {},
                                 QByteArray* payload_out = nullptr,
                                 const std::function<void(const WireEnvelope&)>& on_part = {});
  // send() with the answer as the request's Reply record (never null).
  template <class Req>
  std::shared_ptr<typename Req::Reply> ask(const Req& request, int timeout_ms = WireConnection::DEFAULT_TIMEOUT_MS,
                                           const QByteArray& payload = {}, const QString& payload_kind = {},
                                           QByteArray* payload_out = nullptr,
                                           const std::function<void(const WireEnvelope&)>& on_part = {}) {
    return typed_reply(request, send(request, timeout_ms, payload, payload_kind, payload_out, on_part));
  }

  // Marks the client as owned by a live worksheet (flush_webs_client_pool leaves it alone while the owner lives).
  void set_owner(const std::shared_ptr<void>& owner);
  bool is_owned() const;

 private:
  std::shared_ptr<CloudNode> node_;
  int worker_id_;
  QString worker_uuid_;
  WireConnection conn_;
  std::weak_ptr<void> owner_;
  bool has_owner_ = false;
};

// Every worker client of this process, by node: the pool flush_webs_client_pool works on.
class WebsClientPool {
 public:
  static void add(const std::shared_ptr<WebsClient>& client);
  static void remove(const WebsClient* client);
  // Keeps a client its worksheet gave up (its worker process is gone or unreachable) until a flush takes it.
  static void release(const std::shared_ptr<WebsClient>& client);
  // Closes and forgets the clients of the node that no live worksheet owns; returns their worker ids.
  static QList<int> flush(const QString& node_uuid);
  static QList<std::shared_ptr<WebsClient>> clients(const QString& node_uuid);
};

}  // namespace tavrixcore
