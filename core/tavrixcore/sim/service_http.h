#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <optional>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// One HTTP answer of a hosted service.
struct ServiceAnswer {
  int status = 0;  // HTTP status; 0 when no answer arrived
  QByteArray body;
  QJsonObject json;  // the body when it is a JSON object
  QList<QPair<QByteArray, QByteArray>> headers;
  QString network_error;            // why no answer arrived
  bool refused = false;             // the connection was refused
  bool closed = false;              // the connection was closed without an answer
  QString host;                     // host and port asked, for messages
  std::optional<OPResult> failure;  // set when the service could not be started (auto-start)

  bool ok() const { return status >= 200 && status < 300; }
  QByteArray header(const QByteArray& name) const;  // case-insensitive; "" when absent
  // A failed answer as a result: the error body {"error": {"code": ..., "message": ...}} or the status decide
  // the code (401 UNAUTHORIZED with is_unauthorized, 403 ACCESS_DENIED, 404 NOT_FOUND, 400/413 INVALID_INPUT,
  // 501 NOT_SUPPORTED unless the body names another code); what names the operation for the message when the
  // body has none.
  OPResult to_op_result(const QString& what) const;
};

struct ServiceRequest {
  QByteArray method = "GET";
  QUrl url;
  QByteArray bearer;  // secret: sent as "Authorization: Bearer ..." only
  QByteArray body;
  QByteArray content_type = "application/json";
  QString upload_file;  // a file streamed as the body (then body is ignored)
  int timeout_ms = 30000;
  QList<QPair<QByteArray, QByteArray>> headers;
};

// Blocking HTTP/1.1 client of the hosted service's API, usable on any thread without an event loop.
// Secrets travel in bodies or the Authorization header, never in URLs, and never reach a log line.
class ServiceHttp {
 public:
  // send_once, and when the connection to a loopback host is refused and the service may be started
  // (ServiceAutostart), starts it and sends once more.
  static ServiceAnswer send(const ServiceRequest& request);
  static ServiceAnswer send_once(const ServiceRequest& request);
  static bool is_loopback(const QUrl& url);
  // host_url + path (path begins with "/").
  static QUrl api_url(const QString& host_url, const QString& path);

  // While one lives, the requests of its thread end early with "Cancelled" once *flag turns true.
  class CancelScope {
   public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

   private:
    const std::atomic<bool>* previous_;
  };
};

}  // namespace tavrixcore
