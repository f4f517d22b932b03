/*
 * Sends an HTTP/1.1 request over a fresh socket, blocking the calling thread, and puts the answer
 * or the error into a ServiceAnswer. send() is the outer layer: for loopback URLs it asks
 * ServiceAutostart who owns the port, and after a refused or closed connection it has the service
 * started and sends once more. send_once() does the exchange in fixed order (connect, head, body,
 * answer head, answer body) under a single timer, so a slow step leaves less time for the next. A
 * cancel flag kept per thread is polled while the answer is read. to_op_result() later turns a
 * failed answer into an OPResult.
 */
#include "tavrixcore/sim/service_http.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/sim/service_autostart.h"

namespace tavrixcore {

QByteArray ServiceAnswer::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

// For answers that are not a success: a 200 without an error object would come out as INTERNAL. A
// failure set by send() wins, then a network error (status 0), then the service's own error
// object, and last the HTTP status.
OPResult ServiceAnswer::to_op_result(const QString& what) const {
  if (failure) return *failure;
  if (status == 0) {
    // The time-out is recognised by the words "timed out" in the text that set_error() writes, so
    // the two have to change together.
    OPResult r = OPResult::fail(
        QStringLiteral("%1 failed: %2 cannot be reached (%3)").arg(what, host, network_error), {},
        network_error.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ? OPResultErrorCode::TIMEOUT
                                                                                : OPResultErrorCode::NONE);
    return r;
  }
  const QJsonObject err = json.value(QStringLiteral("error")).toObject();
  QString message = err.value(QStringLiteral("message")).toString();
  OPResultErrorCode code = OPResultErrorCode_from_string(err.value(QStringLiteral("code")).toString());
  // The status only fills in for a missing or unknown code: a bare 413 becomes INVALID_INPUT, a
  // bare 502 INTERNAL.
  if (code == OPResultErrorCode::NONE) {
    switch (status) {
      case 400:
      case 413:
        code = OPResultErrorCode::INVALID_INPUT;
        break;
      case 401:
        code = OPResultErrorCode::UNAUTHORIZED;
        break;
      case 403:
        code = OPResultErrorCode::ACCESS_DENIED;
        break;
      case 404:
        code = OPResultErrorCode::NOT_FOUND;
        break;
      case 409:
        code = OPResultErrorCode::BUSY;
        break;
      case 501:
        code = OPResultErrorCode::NOT_SUPPORTED;
        break;
      default:
        code = OPResultErrorCode::INTERNAL;
        break;
    }
  }
  if (message.isEmpty()) message = QStringLiteral("%1 failed (HTTP %2)").arg(what).arg(status);
  OPResult r = OPResult::fail(message, QStringLiteral("HTTP %1").arg(status), code);
  r.is_unauthorized = code == OPResultErrorCode::UNAUTHORIZED;
  return r;
}

namespace {

constexpr qint64 MAX_ANSWER_BYTES = 256LL * 1024 * 1024;

// Stays at 1 or more because Qt's wait functions take -1 as "no time-out": with a limit of 30000
// and 30500 elapsed the plain difference would be -500.
qint64 left_ms(const QElapsedTimer& t, int limit) { return qMax<qint64>(1, limit - t.elapsed()); }

// Not owned; the atomic has to outlive the CancelScope that set it.
thread_local const std::atomic<bool>* cancel_flag = nullptr;

bool cancelled() { return cancel_flag && cancel_flag->load(); }

// Waits for more of the answer in short slices, so that a cancel is seen; false on time-out, cancel or a
// closed connection.
bool read_more(QTcpSocket& s, QByteArray& buf, const QElapsedTimer& t, int limit) {
  while (s.bytesAvailable() == 0) {
    if (cancelled() || t.elapsed() >= limit) return false;
    // Without a cancel flag one wait takes all the time left; with one, a slice of at most 100 ms
    // bounds how late a cancel is noticed.
    const int slice = int(cancel_flag ? std::min<qint64>(left_ms(t, limit), 100) : left_ms(t, limit));
    if (s.waitForReadyRead(slice)) break;
    // With a flag set and the socket still connected, only a slice ran out, so the loop goes on.
    // Otherwise the wait is over, and bytes that arrived before the close are still handed over,
    // so callers must look at buf even after false.
    if (s.state() != QAbstractSocket::ConnectedState || !cancel_flag) {
      buf += s.readAll();
      return false;
    }
  }
  buf += s.readAll();
  return true;
}

void set_error(ServiceAnswer& a, const QTcpSocket& s, const QElapsedTimer& t, int limit) {
  if (cancelled())
    a.network_error = QStringLiteral("Cancelled");
  else if (t.elapsed() >= limit)
    a.network_error = QStringLiteral("The request timed out after %1 s").arg(limit / 1000.0);
  else
    a.network_error = s.errorString();
  // send() starts the service on this flag, and the health check in ServiceAutostart reads it as
  // nothing listening.
  a.refused = s.error() == QAbstractSocket::ConnectionRefusedError;
}

// A chunked body; false when it is not complete yet.
bool dechunk(const QByteArray& raw, QByteArray& out) {
  // Each call decodes raw from its start, so output from an earlier, incomplete try is dropped.
  out.clear();
  qsizetype at = 0;
  for (;;) {
    const qsizetype eol = raw.indexOf("\r\n", at);
    if (eol < 0) return false;
    bool ok = false;
    // The size is hexadecimal and may carry an extension after ";": "1a;x=1" gives 26.
    const qint64 n = raw.mid(at, eol - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
    if (!ok) return false;
    if (n == 0) return true;
    if (raw.size() < eol + 2 + n + 2) return false;
    out += raw.mid(eol + 2, n);
    // Skips the size line's CRLF, the data and the CRLF after it: for "5\r\nhello\r\n0\r\n\r\n"
    // eol is 1, so at becomes 10, where the closing zero chunk starts.
    at = eol + 2 + n + 2;
  }
}

// A connected socket, or null with the error in the answer.
std::unique_ptr<QTcpSocket> connect_socket(const QUrl& url, bool tls, ServiceAnswer& a, const QElapsedTimer& t,
                                           int limit) {
  std::unique_ptr<QTcpSocket> sock;
  if (tls) {
    auto* ssl = new QSslSocket;
    sock.reset(ssl);
    ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    // Covers both the TCP connection and the TLS handshake.
    if (!ssl->waitForEncrypted(int(left_ms(t, limit)))) {
      set_error(a, *ssl, t, limit);
      return nullptr;
    }
  } else {
    sock = std::make_unique<QTcpSocket>();
    // The simulated service listens on 127.0.0.1 only.
    const bool local_name = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    sock->connectToHost(local_name ? QStringLiteral("127.0.0.1") : url.host(), quint16(url.port(80)));
    if (!sock->waitForConnected(int(left_ms(t, limit)))) {
      set_error(a, *sock, t, limit);
      return nullptr;
    }
  }
  return sock;
}

QByteArray request_head(const ServiceRequest& request, qint64 body_size) {
  const QUrl& url = request.url;
  QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray head = request.method + ' ' + target + " HTTP/1.1\r\n";
  // The port is named only when the URL gives one. "Connection: close" makes the end of the
  // connection a usable end of body for answers that state no length.
  head += "Host: " + url.host().toUtf8() + (url.port() > 0 ? ':' + QByteArray::number(url.port()) : QByteArray()) +
          "\r\nConnection: close\r\nAccept: application/json\r\n";
  if (!request.bearer.isEmpty()) head += "Authorization: Bearer " + request.bearer + "\r\n";
  for (const auto& h : request.headers) head += h.first + ": " + h.second + "\r\n";
  // A request other than GET states its length even when empty, as "Content-Length: 0".
  if (body_size > 0 || request.method != "GET") {
    head += "Content-Type: " + request.content_type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body_size) + "\r\n";
  }
  head += "\r\n";
  return head;
}

// Writes the body (the upload file in slices, or the request's bytes) and waits until all is sent.
bool write_body(QTcpSocket& sock, const ServiceRequest& request, QFile* file, ServiceAnswer& a, const QElapsedTimer& t,
                int limit) {
  if (file) {
    while (!file->atEnd()) {
      sock.write(file->read(256 * 1024));
      // Holds back reading while over 1 MiB is queued, so a large upload is not buffered whole in
      // memory.
      while (sock.bytesToWrite() > 1024 * 1024)
        if (!sock.waitForBytesWritten(int(left_ms(t, limit)))) {
          set_error(a, sock, t, limit);
          return false;
        }
    }
  } else {
    sock.write(request.body);
  }
  while (sock.bytesToWrite() > 0)
    if (!sock.waitForBytesWritten(int(left_ms(t, limit)))) {
      set_error(a, sock, t, limit);
      return false;
    }
  return true;
}

// Reads the status line and headers into the answer; what follows them is left in raw.
bool read_answer_head(QTcpSocket& sock, ServiceAnswer& a, QByteArray& raw, const QElapsedTimer& t, int limit) {
  QByteArray buf;
  qsizetype head_end = -1;
  while ((head_end = buf.indexOf("\r\n\r\n")) < 0) {
    // read_more() can return false and still have added the last bytes, hence the second look for
    // the end of the head.
    if (!read_more(sock, buf, t, limit) && buf.indexOf("\r\n\r\n") < 0) {
      set_error(a, sock, t, limit);
      // A time-out or cancel on a connection that is still open keeps its own message; a lost
      // connection is marked closed, which send() treats like a refusal.
      if (a.network_error.isEmpty() || sock.state() != QAbstractSocket::ConnectedState) {
        a.network_error = QStringLiteral("The service closed the connection without an answer");
        a.closed = true;
      }
      return false;
    }
  }
  const QList<QByteArray> lines = buf.left(head_end).split('\n');
  // "HTTP/1.1 200 OK" gives 200. A line without a number gives 0, which to_op_result() reports as
  // unreachable.
  a.status = lines.value(0).trimmed().split(' ').value(1).toInt();
  for (const QByteArray& l : lines.mid(1)) {
    const qsizetype colon = l.indexOf(':');
    // trimmed() also removes the "\r" left by splitting at "\n".
    if (colon > 0) a.headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
  }
  raw = buf.mid(head_end + 4);
  return true;
}

// Reads the body by its length, its chunks, or until the service closes the connection.
bool read_answer_body(QTcpSocket& sock, ServiceAnswer& a, QByteArray raw, const QElapsedTimer& t, int limit) {
  const bool chunked = a.header("Transfer-Encoding").toLower().contains("chunked");
  bool has_length = false;
  const qint64 length = a.header("Content-Length").toLongLong(&has_length);
  for (;;) {
    // A stated length goes before chunked decoding, and bytes beyond it are dropped.
    if (has_length && raw.size() >= length) {
      a.body = raw.left(length);
      return true;
    }
    if (chunked && dechunk(raw, a.body)) return true;
    if (raw.size() > MAX_ANSWER_BYTES) {
      // The head has already set a status; back at 0, a cut-off answer counts as a network error
      // and not as the service's reply.
      a.status = 0;
      a.network_error = QStringLiteral("The answer is too large");
      return false;
    }
    QByteArray more;
    const bool got = read_more(sock, more, t, limit);
    raw += more;
    if (!got) {
      // With neither a length nor chunks, the close is the regular end of the body.
      if (!has_length && !chunked && sock.state() != QAbstractSocket::ConnectedState) {
        a.body = raw;
        return true;
      }
      // The final bytes may have completed the body; the test at the top of the loop then returns
      // it.
      if (has_length && raw.size() >= length) continue;
      a.status = 0;
      set_error(a, sock, t, limit);
      return false;
    }
  }
}

}  // namespace

// Scopes nest: each keeps the flag it replaces and puts it back, so they must end in reverse order
// on the thread that made them.
ServiceHttp::CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(cancel_flag) { cancel_flag = flag; }

ServiceHttp::CancelScope::~CancelScope() { cancel_flag = previous_; }

ServiceAnswer ServiceHttp::send(const ServiceRequest& request) {
  // Never a word to another home's service: no sign-in, user or worker may land there.
  if (is_loopback(request.url)) {
    const OPResult owner = ServiceAutostart::check_owner(request.url);
    // NOT_SUPPORTED only means that auto-start does not cover this URL, so the request goes ahead.
    if (!owner.success && owner.error_code != OPResultErrorCode::NOT_SUPPORTED) {
      ServiceAnswer refused;
      refused.host =
          request.url.host() + (request.url.port() > 0 ? QStringLiteral(":%1").arg(request.url.port()) : QString());
      refused.failure = owner;
      return refused;
    }
  }
  ServiceAnswer a = send_once(request);
  // Other errors, such as a time-out, are returned as they are and not sent again.
  if (!(a.refused || a.closed) || !is_loopback(request.url)) return a;
  const OPResult started = ServiceAutostart::ensure_started(request.url);
  if (started.error_code == OPResultErrorCode::NOT_SUPPORTED) return a;  // auto-start does not apply
  if (!started.success) {
    a.failure = started;
    return a;
  }
  // Calls send_once() and not send(), so a second refusal goes to the caller instead of starting
  // another round.
  return send_once(request);
}

// Makes no owner check and starts nothing. The health check in ServiceAutostart relies on this:
// through send() it would call itself again by way of check_owner().
ServiceAnswer ServiceHttp::send_once(const ServiceRequest& request) {
  ServiceAnswer a;
  const QUrl& url = request.url;
  a.host = url.host() + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
  const bool tls = url.scheme() == QLatin1String("https");
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && !tls) || url.host().isEmpty()) {
    a.network_error = QStringLiteral("Not an http(s) address: %1").arg(url.toString(QUrl::RemoveUserInfo));
    return a;
  }
  // Registered before the exchange begins, ahead of the log line below.
  if (!request.bearer.isEmpty()) log_manager_glbl().add_redaction(QString::fromUtf8(request.bearer));
  // A time-out of 0 or less means 30 s, for the whole exchange: if connecting takes 4 s, 26 s are
  // left for the rest.
  const int limit = request.timeout_ms > 0 ? request.timeout_ms : 30000;
  QElapsedTimer t;
  t.start();
  const std::unique_ptr<QTcpSocket> sock = connect_socket(url, tls, a, t, limit);
  if (!sock) return a;
  std::unique_ptr<QFile> file;
  qint64 body_size = request.body.size();
  if (!request.upload_file.isEmpty()) {
    file = std::make_unique<QFile>(request.upload_file);
    if (!file->open(QIODevice::ReadOnly)) {
      a.network_error = QStringLiteral("Could not read %1: %2").arg(request.upload_file, file->errorString());
      return a;
    }
    // The upload file replaces request.body, in the stated length as well as in what write_body()
    // sends.
    body_size = file->size();
  }
  sock->write(request_head(request, body_size));
  if (!write_body(*sock, request, file.get(), a, t, limit)) return a;
  QByteArray raw;
  if (!read_answer_head(*sock, a, raw, t, limit)) return a;
  if (!read_answer_body(*sock, a, std::move(raw), t, limit)) return a;
  sock->close();
  const QJsonDocument doc = QJsonDocument::fromJson(a.body);
  // An empty body, an array or malformed JSON leaves json empty without being an error; body still
  // has the bytes.
  if (doc.isObject()) a.json = doc.object();
  if (core_conf_glbl().verbose_logging__networking.get())
    log_manager_glbl().get_logger().debug(QStringLiteral("HTTP %1 %2 -> %3 (%4 bytes, %5 ms)")
                                              .arg(QString::fromLatin1(request.method), url.path())
                                              .arg(a.status)
                                              .arg(a.body.size())
                                              .arg(t.elapsed()));
  return a;
}

bool ServiceHttp::is_loopback(const QUrl& url) {
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress addr(host);
  return !addr.isNull() && addr.isLoopback();
}

QUrl ServiceHttp::api_url(const QString& host_url, const QString& path) {
  QString host = host_url.trimmed();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return QUrl(host + path);
}

}  // namespace tavrixcore
