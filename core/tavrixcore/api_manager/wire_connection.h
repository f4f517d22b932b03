#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/op_result.h"

class QWebSocket;

namespace tavrixcore {

class WireSocket;

// One WebSocket connection to a node daemon ("/node") or a worker process ("/w/<id>"). The socket lives on the
// core network thread; callers on any thread block on a future with their own time-out. Several requests may
// be in flight together (matched by id). Thread-safe.
class WireConnection {
 public:
  static constexpr int DEFAULT_TIMEOUT_MS = 120000;
  static constexpr int CONNECT_TIMEOUT_MS = 10000;

  // With a token source, each handshake sends the token it gives then (short-lived worker tokens).
  WireConnection(QUrl url, QString token, std::function<QString()> token_source = {});
  ~WireConnection();
  WireConnection(const WireConnection&) = delete;
  WireConnection& operator=(const WireConnection&) = delete;

  // Opens the connection (once; again after it closed). Failure: WEBS_ERROR with the
  // "WebSocketBadStatusException" marker, or NOT_FOUND with "404" for an unknown worker id.
  OPResult open(int timeout_ms = CONNECT_TIMEOUT_MS);
  // Never waits for the network thread.
  bool is_open() const;
  void close();
  QUrl url() const { return url_; }
  // A connection with a token source follows it: any token matches.
  bool has_token(const QString& token) const { return token_source_ || token_ == token; }

  // Sends a request and returns its final answer. For streamed answers every message before the last goes to
  // on_part (on the calling thread); the time-out then applies to the silence between messages. Failures:
  // WEBS_ERROR when the connection drops, TIMEOUT, CANCELLED on interruption.
  std::pair<WireEnvelope, OPResult> request(const QString& type, const QJsonObject& body,
                                            const QByteArray& payload = {}, const QString& payload_kind = {},
                                            int timeout_ms = DEFAULT_TIMEOUT_MS,
                                            const std::function<void(const WireEnvelope&)>& on_part = {});
  // Queues work on the core network thread (tests of a busy thread).
  static void run_on_network_thread(std::function<void()> work);
  // Sends an envelope as it stands (tests of the peer's handling of bad input).
  std::pair<WireEnvelope, OPResult> request_raw(qint64 id, const QByteArray& message, int timeout_ms,
                                                const std::function<void(const WireEnvelope&)>& on_part = {});

 private:
  QUrl url_;
  QString token_;
  std::function<QString()> token_source_;
  std::shared_ptr<WireSocket> sock_;
  std::atomic<qint64> next_id_{1};
};

}  // namespace tavrixcore
