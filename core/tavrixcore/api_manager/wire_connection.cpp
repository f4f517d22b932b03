/*
 * Runs each Cloud Worker connection as a blocking call over an asynchronous socket. `open` and
 * `request_raw` create a shared `Pending` record, queue `do_open` or `do_send` on the one network
 * thread, then sleep in `wait_pending`. On that thread `received` finds the record by message id
 * and adds the answer, while a dropped connection ends every registered record with a failure. Two
 * kinds of lock are used, one for the id map and one inside each record, and they are not held
 * together. Calls that wait must come from another thread, since blocking the network thread would
 * stop the very events they wait for.
 */
#include "tavrixcore/api_manager/wire_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"

namespace tavrixcore {

namespace {

// The process-wide thread that owns every WebSocket of the core.
QThread* network_thread() {
  // The static initialiser runs once even if several threads arrive together. The thread is not
  // stopped or deleted here, so sockets can still be handed to it late in the process.
  static QThread* thread = [] {
    auto* t = new QThread();
    t->setObjectName(QStringLiteral("tavrix-network"));
    t->start();
    return t;
  }();
  return thread;
}

// The meeting point of one waiting caller and the network thread, with every field guarded by `m`.
// Both sides hold it by shared pointer, so a caller that timed out can leave while the socket
// still refers to the record.
struct Pending {
  std::mutex m;
  std::condition_variable cv;
  std::deque<WireEnvelope> parts;
  bool done = false;
  bool failed = false;
  // Also holds the success result of an `open`, which reads it back from here.
  OPResult failure;
};

// A size above 0 turns logging on by itself and adds message text: 4 allows up to 4096 bytes of
// it. With 0 and networking logs on, only the summary line is written.
bool traffic_logging(int* kb) {
  auto& conf = core_conf_glbl();
  *kb = conf.verbose_logging__log_websocket_traffic_kb.get();
  return conf.verbose_logging__networking.get() || *kb > 0;
}

}  // namespace

// Lives on the network thread; every member below runs there, except the locked maps.
class WireSocket : public QObject {
 public:
  explicit WireSocket(QUrl url) : url_(std::move(url)) {}

  // Network thread. The token is the caller's at this handshake (a worker token is renewed between them).
  void do_open(std::shared_ptr<Pending> p, const QByteArray& token) {
    // An open connection is kept as it is, so a new token takes effect only at the next handshake.
    if (ws_ && ws_->state() == QAbstractSocket::ConnectedState) {
      finish(p, OPResult::ok());
      return;
    }
    connected_ = false;
    delete ws_;
    ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    open_waiter_ = p;
    QObject::connect(ws_, &QWebSocket::connected, this, [this] {
      connected_ = true;
      if (open_waiter_) finish(open_waiter_, OPResult::ok());
      open_waiter_.reset();
    });
    // The waiter is dropped once it has its outcome. An error on a connection already in use
    // therefore finds none here, and its requests are ended by the disconnected handler below.
    QObject::connect(ws_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) {
                       const QString reason = ws_->errorString();
                       if (open_waiter_) {
                         finish(open_waiter_, wire::connection_failure(reason, reason.contains(QLatin1String("404"))));
                         open_waiter_.reset();
                       }
                     });
    QObject::connect(ws_, &QWebSocket::disconnected, this, [this] {
      connected_ = false;
      const QString reason = ws_->errorString().isEmpty() ? QStringLiteral("connection closed") : ws_->errorString();
      if (open_waiter_) {
        finish(open_waiter_, wire::connection_failure(reason, reason.contains(QLatin1String("404"))));
        open_waiter_.reset();
      }
      fail_all(wire::connection_failure(QStringLiteral("The Cloud Worker closed the connection: %1").arg(reason)));
    });
    QObject::connect(ws_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& msg) { received(msg); });
    QNetworkRequest req(url_);
    // The token travels only in the handshake request; the messages sent later do not repeat it.
    req.setRawHeader("Authorization", "Bearer " + token);
    ws_->open(req);
  }

  void do_send(qint64 id, QByteArray msg, std::shared_ptr<Pending> p) {
    // The state is checked here and not by the caller, because the connection may drop between
    // queueing and running.
    if (!ws_ || ws_->state() != QAbstractSocket::ConnectedState) {
      finish(p, wire::connection_failure(QStringLiteral("not connected")));
      return;
    }
    {
      std::lock_guard<std::mutex> g(map_m_);
      // Filed before the bytes go out, so the answer has a record to land in. Ids must be unique
      // among running requests, as a second use would replace the first record.
      pending_[id] = p;
    }
    ws_->sendBinaryMessage(msg);
  }

  void do_close() {
    connected_ = false;
    if (ws_) ws_->close();
    // If closing already ran the disconnected handler, the map is empty and this does nothing.
    fail_all(wire::connection_failure(QStringLiteral("connection closed")));
  }

  // Used when a caller gives up. An answer arriving afterwards matches no id and is dropped by
  // `received`.
  void forget(qint64 id) {
    std::lock_guard<std::mutex> g(map_m_);
    pending_.erase(id);
  }

 private:
  // Ends a wait with success or failure. Parts already queued stay in the record and are handed
  // out before the outcome.
  static void finish(const std::shared_ptr<Pending>& p, const OPResult& r) {
    std::lock_guard<std::mutex> g(p->m);
    p->done = true;
    p->failed = !r.success;
    p->failure = r;
    p->cv.notify_all();
  }

  void received(const QByteArray& msg) {
    WireEnvelope env;
    try {
      env = wire::decode(msg);
    } catch (const std::exception& e) {
      // Without a decoded envelope there is no id to match, so the message is logged and dropped
      // and no waiter is told.
      log_manager_glbl().get_logger().warning(
          QStringLiteral("Cloud Worker sent a malformed message: %1").arg(e.what()));
      return;
    }
    // Must come before the logging below, so that secrets in this answer are already known to the
    // redaction.
    wire::register_secrets(env.body);
    int kb = 0;
    if (traffic_logging(&kb)) {
      QString line = QStringLiteral("Cloud Worker answer %1 id %2, %3 bytes").arg(env.type).arg(env.id).arg(msg.size());
      if (kb > 0) line += QStringLiteral(": ") + wire::redacted_text(env, qint64(kb) * 1024);
      log_manager_glbl().get_logger().info(line);
    }
    std::shared_ptr<Pending> p;
    {
      std::lock_guard<std::mutex> g(map_m_);
      auto it = pending_.find(env.id);
      if (it == pending_.end()) return;
      p = it->second;
      // A streamed answer keeps its entry until the message with `more` false, since later parts
      // carry the same id.
      if (!env.more) pending_.erase(it);
    }
    std::lock_guard<std::mutex> g(p->m);
    // Read before `env` is moved into the queue.
    const bool last = !env.more;
    p->parts.push_back(std::move(env));
    if (last) p->done = true;
    p->cv.notify_all();
  }

  void fail_all(const OPResult& r) {
    std::map<qint64, std::shared_ptr<Pending>> all;
    {
      // The map is emptied in one step under its lock, and the records are finished after the lock
      // is released.
      std::lock_guard<std::mutex> g(map_m_);
      all.swap(pending_);
    }
    for (auto& [id, p] : all) finish(p, r);
  }

  QUrl url_;
  QWebSocket* ws_ = nullptr;
  // Read from any thread without waiting for the network thread.
  std::atomic<bool> connected_{false};
  // Touched only on the network thread, so it needs no lock.
  std::shared_ptr<Pending> open_waiter_;
  std::mutex map_m_;
  std::map<qint64, std::shared_ptr<Pending>> pending_;

  friend class WireConnection;
};

namespace {

// Waits for the pending record: a part, the end, a failure, the time-out or an interruption.
enum class WaitResult { PART, DONE, FAILED, TIMEOUT, CANCELLED };

// Each call starts its own clock, so in a stream the limit covers the gap before the next message
// and not the whole answer. A `timeout_ms` of 0 or less waits without limit.
WaitResult wait_pending(Pending& p, int timeout_ms, WireEnvelope* part) {
  QElapsedTimer t;
  t.start();
  std::unique_lock<std::mutex> lock(p.m);
  for (;;) {
    // Parts come before the done flag, so messages received ahead of a failure still reach the
    // caller.
    if (!p.parts.empty()) {
      *part = std::move(p.parts.front());
      p.parts.pop_front();
      return part->more ? WaitResult::PART : WaitResult::DONE;
    }
    if (p.done) return p.failed ? WaitResult::FAILED : WaitResult::DONE;
    if (QThread::currentThread()->isInterruptionRequested()) return WaitResult::CANCELLED;
    const qint64 left = timeout_ms - t.elapsed();
    if (timeout_ms > 0 && left <= 0) return WaitResult::TIMEOUT;
    // The wait is cut into steps of at most 200 ms because an interruption request does not wake
    // the condition variable. With a 500 ms limit and no answer the steps are about 200, 200 and
    // 100 ms, then TIMEOUT.
    const qint64 step = timeout_ms > 0 ? std::min<qint64>(left, 200) : 200;
    p.cv.wait_for(lock, std::chrono::milliseconds(step));
  }
}

}  // namespace

WireConnection::WireConnection(QUrl url, QString token, std::function<QString()> token_source)
    : url_(std::move(url)), token_(std::move(token)), token_source_(std::move(token_source)) {
  auto* s = new WireSocket(url_);
  s->moveToThread(network_thread());
  // A QObject must be deleted on the thread it lives on, so the last owner only queues the
  // deletion there.
  sock_ = std::shared_ptr<WireSocket>(s, [](WireSocket* w) { QMetaObject::invokeMethod(w, [w] { delete w; }); });
}

WireConnection::~WireConnection() { close(); }

OPResult WireConnection::open(int timeout_ms) {
  auto p = std::make_shared<Pending>();
  auto s = sock_;
  // The token source runs on the calling thread, before anything is queued.
  const QByteArray token = (token_source_ ? token_source_() : token_).toUtf8();
  // An empty token from a source fails at once without a handshake; an empty fixed token is still
  // sent.
  if (token.isEmpty() && token_source_) {
    OPResult r = OPResult::fail(
        QStringLiteral("The application has no worker token for the Cloud Worker: sign in to its service again"),
        QStringLiteral("WebSocketBadStatusException: no worker token"), OPResultErrorCode::WEBS_ERROR);
    r.is_unauthorized = true;
    return r;
  }
  QMetaObject::invokeMethod(s.get(), [s, p, token] { s->do_open(p, token); });
  WireEnvelope unused;
  switch (wait_pending(*p, timeout_ms, &unused)) {
    case WaitResult::TIMEOUT:
      return wire::connection_failure(QStringLiteral("no answer within %1 s").arg(timeout_ms / 1000));
    case WaitResult::CANCELLED:
      return OPResult::fail(QStringLiteral("Cancelled"), {}, OPResultErrorCode::CANCELLED);
    // DONE and FAILED both leave their result in `failure`, which is a success after a good
    // handshake.
    default:
      break;
  }
  std::lock_guard<std::mutex> g(p->m);
  return p->failure;
}

bool WireConnection::is_open() const { return sock_->connected_.load(); }

void WireConnection::run_on_network_thread(std::function<void()> work) {
  // A throwaway object living on the network thread serves as the target of the queued call, and
  // is deleted there once the work has run.
  auto* context = new QObject();
  context->moveToThread(network_thread());
  QMetaObject::invokeMethod(context, [context, work = std::move(work)] {
    work();
    delete context;
  });
}

void WireConnection::close() {
  // The queued call holds its own reference, so the socket outlives this object when `close` runs
  // from the destructor.
  auto s = sock_;
  // Closed from now on for the caller, so a request right after reopens instead of using the closing socket.
  s->connected_ = false;
  QMetaObject::invokeMethod(s.get(), [s] { s->do_close(); });
}

std::pair<WireEnvelope, OPResult> WireConnection::request(const QString& type, const QJsonObject& body,
                                                          const QByteArray& payload, const QString& payload_kind,
                                                          int timeout_ms,
                                                          const std::function<void(const WireEnvelope&)>& on_part) {
  WireEnvelope env;
  // Ids start at 1, as 0 is what `peek_id` returns for an unreadable message.
  env.id = next_id_.fetch_add(1);
  env.type = type;
  env.body = body;
  env.payload = payload;
  env.payload_kind = payload.isEmpty() && payload_kind.isEmpty() ? QString() : payload_kind;
  wire::register_secrets(body);
  int kb = 0;
  if (traffic_logging(&kb)) {
    QString line = QStringLiteral("Cloud Worker request %1 id %2 to %3").arg(type).arg(env.id).arg(url_.path());
    if (kb > 0) line += QStringLiteral(": ") + wire::redacted_text(env, qint64(kb) * 1024);
    log_manager_glbl().get_logger().info(line);
  }
  return request_raw(env.id, wire::encode(env), timeout_ms, on_part);
}

// `id` must be the one the peer will answer with, because the record is filed under it and not
// under what `message` contains.
std::pair<WireEnvelope, OPResult> WireConnection::request_raw(qint64 id, const QByteArray& message, int timeout_ms,
                                                              const std::function<void(const WireEnvelope&)>& on_part) {
  QElapsedTimer took;
  took.start();
  auto p = std::make_shared<Pending>();
  auto s = sock_;
  QMetaObject::invokeMethod(s.get(), [s, id, message, p] { s->do_send(id, message, p); });
  for (;;) {
    WireEnvelope part;
    const WaitResult w = wait_pending(*p, timeout_ms, &part);
    if (w == WaitResult::PART) {
      // Runs with no lock held, so a slow callback does not hold up the network thread.
      if (on_part) on_part(part);
      continue;
    }
    if (w == WaitResult::DONE && !part.type.isEmpty()) {
      if (core_conf_glbl().verbose_logging__networking.get())
        log_manager_glbl().get_logger().info(
            QStringLiteral("Cloud Worker request id %1 answered in %2 ms").arg(id).arg(took.elapsed()));
      return {part, wire::result_of(part)};
    }
    // After a time-out or cancel the record is still filed and has to go. After a failure it is
    // already gone or was never filed, and the erase does nothing.
    QMetaObject::invokeMethod(s.get(), [s, id] { s->forget(id); });
    if (w == WaitResult::TIMEOUT)
      return {WireEnvelope(),
              OPResult::fail(QStringLiteral("The Cloud Worker did not answer within %1 s").arg(timeout_ms / 1000.0), {},
                             OPResultErrorCode::TIMEOUT)};
    if (w == WaitResult::CANCELLED)
      return {WireEnvelope(), OPResult::fail(QStringLiteral("Cancelled"), {}, OPResultErrorCode::CANCELLED)};
    std::lock_guard<std::mutex> g(p->m);
    return {WireEnvelope(), p->failure};
  }
}

}  // namespace tavrixcore
