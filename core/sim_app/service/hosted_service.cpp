/*
 * Runs an HTTP service on the loopback address and sends each request to the handler for its path.
 * start() binds the port, merges the stored settings with the defaults, loads the users and only
 * then starts the thread that resumes workers. A request becomes a ServiceReq, route() picks the
 * handler, and the ServiceReply it returns goes out through write(). A handler may instead fill
 * the Slow slot with a function; that runs on a thread of its own and its reply is queued back to
 * the server's thread. A termination signal travels through a pipe into the event loop, where the
 * shutdown is done in order.
 */
#include "hosted_service.h"

#include <signal.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {
// A signal handler gets no context and may call only async-signal-safe functions, so it just
// writes one byte here. The notifier set up in start() does the real shutdown work.
int service_term_pipe[2] = {-1, -1};
void on_service_term(int) { (void)!::write(service_term_pipe[1], "x", 1); }

// The general body limit, 1 MiB. Larger limits are written as multiples of it: 64 times gives 64
// MiB.
constexpr qsizetype MAX_JSON_BYTES = 1024 * 1024;
}  // namespace

// Header names match without regard to case and the first match wins. An absent header and an
// empty one both give an empty array.
QByteArray ServiceReq::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

HostedService::HostedService(int port) : port_(port), dir_(ServiceAutostart::state_dir(port)) {}

// The resume thread uses this object, so it must end before the members go. Destroying a
// std::thread that is still joinable would also terminate the program.
HostedService::~HostedService() {
  stopping_ = true;
  if (resume_thread_.joinable()) resume_thread_.join();
}

qint64 HostedService::now_s() { return SimClock::now_s(); }

QString HostedService::hash(const QString& secret) {
  return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A missing, non-integer, zero or negative setting gives the fallback: access_ttl_s set to 0 with
// a fallback of 3600 yields 3600.
qint64 HostedService::ttl(const QString& key, qint64 fallback) const {
  const qint64 v = settings_.value(key).toInteger(fallback);
  return v > 0 ? v : fallback;
}

QString HostedService::own_url() const { return QStringLiteral("http://localhost:%1").arg(port_); }

void HostedService::log(const QString& text) const {
  QFile f(dir_ + QStringLiteral("/service.log"));
  if (f.open(QIODevice::WriteOnly | QIODevice::Append))
    f.write(
        (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
}

bool HostedService::host_refused() const {
  const QJsonArray hosts = SimEnv::faults().value("unauthorized_hosts").toArray();
  for (const QJsonValue& h : hosts) {
    QString s = h.toString().trimmed().toLower();
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    if (s == own_url() || s == QStringLiteral("http://127.0.0.1:%1").arg(port_)) return true;
  }
  return false;
}

bool HostedService::start() {
  QDir().mkpath(dir_ + QStringLiteral("/mailbox"));
  // service.json in this directory holds the signing key, so only the owner may enter it.
  QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  auto* tcp = new QTcpServer(this);
  // Listening comes before service.json is touched: when another instance holds the port, its file
  // is left as it is.
  if (!tcp->listen(QHostAddress::LocalHost, quint16(port_))) {
    QTextStream(stderr) << "Port " << port_ << " is used by another program\n";
    return false;
  }
  bind(tcp);
  const QJsonObject old = SimEnv::read_json(dir_ + QStringLiteral("/service.json"));
  settings_ = QJsonObject{{"access_ttl_s", 3600},
                          {"refresh_ttl_s", 30LL * 24 * 3600},
                          {"reset_code_ttl_s", 900},
                          {"worker_token_ttl_s", 900},
                          {"model_read_token_ttl_s", 30LL * 24 * 3600},
                          {"model_upload_token_ttl_s", 3600},
                          {"max_model_file_mb", 512},
                          {"auto_register_users", core_conf_glbl().sim__auto_register_users.get()}};
  // Only keys that have a default are carried over, so the old port, pid and instance_id are
  // dropped here. keys() returns a separate list, which makes the inserts harmless to the loop.
  for (const QString& k : settings_.keys())
    if (old.contains(k)) settings_.insert(k, old.value(k));
  signing_key_ = QByteArray::fromHex(old.value("signing_key").toString().toLatin1());
  // The key is kept from one start to the next. A missing one decodes to 0 bytes and so is
  // replaced, as is any other under 32 bytes.
  if (signing_key_.size() < 32) signing_key_ = QByteArray::fromHex(SimEnv::new_token().toLatin1());
  settings_.insert("port", port_);
  settings_.insert("pid", QCoreApplication::applicationPid());
  settings_.insert("host_url", own_url());
  settings_.insert("started", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  // New at every start: the health answer carries it, so a home tells its own service from another home's.
  instance_id_ = SimEnv::new_token().left(32);
  settings_.insert("instance_id", instance_id_);
  settings_.insert("signing_key", QString::fromLatin1(signing_key_.toHex()));
  if (!SimEnv::write_json_private(dir_ + QStringLiteral("/service.json"), settings_)) {
    QTextStream(stderr) << "Could not write " << dir_ << "/service.json\n";
    return false;
  }
  // The port is already listening, but requests are handled by the event loop, so none is routed
  // before start() has loaded this. A missing or malformed list becomes an empty array.
  users_ = SimEnv::read_json(dir_ + QStringLiteral("/users.json"));
  if (!users_.value("users").isArray()) users_.insert("users", QJsonArray());
  if (::pipe(service_term_pipe) == 0) {
    ::signal(SIGTERM, on_service_term);
    ::signal(SIGINT, on_service_term);
    // The notifier fires in the event loop, where logging, joining a thread and quitting are
    // allowed. If the pipe cannot be made, the signals keep their previous actions.
    auto* n = new QSocketNotifier(service_term_pipe[0], QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this] {
      log(QStringLiteral("Stopping"));
      // No worker may be resumed after the exit has stopped the running ones.
      stopping_ = true;
      // Waits for a resume already under way before quitting. After this join the thread is no
      // longer joinable, so the destructor skips its own.
      if (resume_thread_.joinable()) resume_thread_.join();
      QCoreApplication::quit();
    });
  }
  log(QStringLiteral("Service listening on 127.0.0.1:%1 (pid %2)").arg(port_).arg(QCoreApplication::applicationPid()));
  // Runs beside the server so that requests are answered while workers come back. It starts last
  // because settings_ and users_ must be filled first.
  resume_thread_ = std::thread([this] { resume_nodes(); });
  return true;
}

ServiceReply HostedService::json_reply(const QJsonObject& o, int status) {
  ServiceReply r;
  r.status = status;
  r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
  return r;
}

// The error shape shared by the handlers: {"error":{"code":"NOT_FOUND","message":"No such page"}},
// sent with the given HTTP status.
ServiceReply HostedService::error(int status, const QString& code, const QString& message) {
  return json_reply(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}}, status);
}

ServiceReply HostedService::message(const QString& text) { return json_reply(QJsonObject{{"message", text}}); }

// The title is escaped here but html_body goes in as it stands, so the caller must escape any text
// it puts there. Both are filled in by one arg() call, so a "%2" inside the title is not taken for
// a placeholder.
ServiceReply HostedService::page(const QString& title, const QString& html_body, int status) const {
  ServiceReply r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body><h1>%1</h1>%2</body></html>")
               .arg(title.toHtmlEscaped(), html_body)
               .toUtf8();
  return r;
}

void HostedService::write(QHttpServerResponder& responder, const ServiceReply& reply) const {
  responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
  responder.writeHeader("Content-Type", reply.content_type);
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  responder.writeHeader("Cache-Control", "no-store");
  responder.writeHeader("X-Content-Type-Options", "nosniff");
  // Pages may load no scripts, styles or images, and their forms may post only to this service.
  if (reply.content_type.startsWith("text/html"))
    responder.writeHeader("Content-Security-Policy", "default-src 'none'; form-action 'self'");
  for (const auto& h : reply.headers) responder.writeHeader(h.first, h.second);
  responder.writeBody(reply.body);
}

namespace {

// The JSON text with every number token whose value lies past a double's range ("1e400", "-1e400") written as a
// string of its text; strings and other tokens unchanged.
QByteArray quote_overflowing_numbers(const QByteArray& body) {
  QByteArray out;
  out.reserve(body.size() + 16);
  bool in_string = false;
  for (qsizetype i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      out += c;
      // The byte after a backslash is copied unseen, so an escaped quote does not end the string.
      if (c == '\\' && i + 1 < body.size())
        out += body[++i];
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out += c;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      out += c;
      continue;
    }
    // A token starts at a minus sign or digit and takes every character a number can hold, so
    // "-1e400," gives "-1e400".
    qsizetype j = i;
    while (j < body.size() && (std::isdigit(static_cast<unsigned char>(body[j])) || body[j] == '-' || body[j] == '+' ||
                               body[j] == '.' || body[j] == 'e' || body[j] == 'E'))
      ++j;
    const QByteArray token = body.mid(i, j - i);
    // strtod returns infinity on overflow. 1e308 stays a number, and so does 1e-400, which only
    // underflows.
    if (std::isinf(std::strtod(token.constData(), nullptr)))
      out += '"' + token + '"';
    else
      out += token;
    // The loop's own increment then lands on the first character after the token. In {"a":1e400}
    // the token spans 5 to 9, j is 10, i becomes 9 and the closing brace is read next.
    i = j - 1;
  }
  return out;
}

// The request as the routes read it: method, path segments, credentials, and the body as a JSON object when
// it is one.
ServiceReq service_req_of(const QHttpServerRequest& request) {
  ServiceReq r;
  switch (request.method()) {
    case QHttpServerRequest::Method::Get:
      r.method = "GET";
      break;
    case QHttpServerRequest::Method::Post:
      r.method = "POST";
      break;
    case QHttpServerRequest::Method::Put:
      r.method = "PUT";
      break;
    case QHttpServerRequest::Method::Delete:
      r.method = "DELETE";
      break;
    case QHttpServerRequest::Method::Head:
      r.method = "HEAD";
      break;
    default:
      r.method = "OTHER";
      break;
  }
  r.path = request.url().path();
  // Empty parts are dropped, so "/api//nodes/" gives "api" and "nodes", and "/" gives no segments
  // at all.
  for (const QString& s : r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) r.seg << s;
  r.query = request.query();
  r.body = request.body();
  r.headers = request.headers();
  const QByteArray auth = r.header("Authorization");
  if (auth.startsWith("Bearer ")) r.bearer = auth.mid(7).trimmed();
  for (const QByteArray& c : r.header("Cookie").split(';')) {
    const QByteArray t = c.trimmed();
    // 12 is the length of "tvx_session=". If the cookie is sent twice, the last one counts.
    if (t.startsWith("tvx_session=")) r.session = t.mid(12);
  }
  r.host = r.header("Host");
  // An empty body, or one over 64 MiB, is not parsed and leaves json_ok false; route() tells the
  // empty case apart.
  if (!r.body.isEmpty() && r.body.size() <= MAX_JSON_BYTES * 64) {
    QJsonParseError pe;
    QJsonDocument d = QJsonDocument::fromJson(r.body, &pe);
    // A number past a double's range is taken as its text, so that the refusal can name where it stands.
    if (pe.error == QJsonParseError::IllegalNumber) d = QJsonDocument::fromJson(quote_overflowing_numbers(r.body), &pe);
    // A top-level array is valid JSON but still counts as not ok, because handlers read r.json as
    // an object.
    r.json_ok = pe.error == QJsonParseError::NoError && d.isObject();
    if (r.json_ok) r.json = d.object();
  }
  return r;
}

}  // namespace

bool HostedService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const ServiceReq r = service_req_of(request);
  Slow slow;
  ServiceReply out;
  try {
    out = route(r, &slow);
  } catch (const std::exception& e) {
    log(QStringLiteral("Request %1 failed: %2").arg(r.path, QString::fromUtf8(e.what())));
    out = error(500, QStringLiteral("INTERNAL"), QStringLiteral("The service could not handle the request"));
    // The handler may have filled the slot before it threw. Left set, it would run and its reply
    // would replace this error.
    slow = nullptr;
  }
  QHttpServerResponder responder = makeResponder(request, socket);
  if (!slow) {
    write(responder, out);
    return true;
  }
  // The responder can be moved but not copied; the shared pointer lets both lambdas below carry
  // it.
  auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
  // Turns null when the socket is destroyed, which can happen while the slow function is still
  // running.
  QPointer<QTcpSocket> alive(socket);
  std::thread([this, slow, shared, alive]() mutable {
    ServiceReply rep;
    // An exception leaving a thread's function would terminate the whole process.
    try {
      rep = slow();
    } catch (const std::exception&) {
      rep = error(500, QStringLiteral("INTERNAL"), QStringLiteral("The service could not handle the request"));
    }
    // The socket belongs to the server's thread, so the reply is written there. If the client has
    // gone by then, it is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, rep, shared = std::move(shared), alive] {
          if (alive) write(*shared, rep);
        },
        Qt::QueuedConnection);
  }).detach();
  return true;
}

void HostedService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  write(responder, error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such page")));
}

ServiceReply HostedService::route(const ServiceReq& r, Slow* slow) {
  const QStringList& s = r.seg;
  // The test of the first segment also guards last(), which must not be called on an empty list.
  const bool predict = s.value(0) == QLatin1String("models") && s.last() == QLatin1String("predict");
  // PUT under models has no limit here, while predict and workflow deploy may reach 64 MiB. A 2
  // MiB body thus passes to /models/x/predict but gets 413 at /api/nodes.
  if (r.body.size() > MAX_JSON_BYTES && !(s.value(0) == QLatin1String("models") && r.method == "PUT") &&
      !((predict || (s.value(1) == QLatin1String("workflow_services") && s.value(3) == QLatin1String("deploy"))) &&
        r.body.size() <= MAX_JSON_BYTES * 64))
    return error(413, QStringLiteral("INVALID_INPUT"), QStringLiteral("The request is too large"));
  // Only api paths insist on a JSON object. An empty body passes, so a handler must cope with an
  // empty r.json.
  if (!r.body.isEmpty() && !r.json_ok && s.value(0) == QLatin1String("api"))
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The request body is not a JSON object"));
  if (s.isEmpty()) return home_page(r);
  if (s.value(0) == QLatin1String("models")) return hosting(r, slow);
  if (s.value(0) == QLatin1String("login")) return login_page(r);
  if (s.value(0) == QLatin1String("airflow") || s.value(0) == QLatin1String("mlflow")) {
    // A browser opening a page sends the session cookie rather than a bearer token, so the cookie
    // is accepted here; the api paths below take the bearer token only.
    const auto email = user_email(r, true);
    if (!email)
      return page(QStringLiteral("Sign-in needed"),
                  QStringLiteral("<p>Open this page from Tavrix after signing in.</p>"), 401);
    return s.value(0) == QLatin1String("airflow") ? airflow_page(r, *email) : mlflow_page(r, *email);
  }
  if (s.value(0) != QLatin1String("api"))
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such page"));
  const QString area = s.value(1);
  // Answered without sign-in, as are the auth operations below, since a caller has no token before
  // login.
  if (area == QLatin1String("health"))
    return json_reply(QJsonObject{{"service", "tavrix-sim service"},
                                  {"port", port_},
                                  {"pid", QCoreApplication::applicationPid()},
                                  {"instance_id", instance_id_}});
  if (area == QLatin1String("auth")) {
    if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use POST"));
    const QString op = s.value(2);
    if (op == QLatin1String("login")) return auth_login(r);
    if (op == QLatin1String("refresh")) return auth_refresh(r);
    if (op == QLatin1String("change_password")) return auth_change_password(r);
    if (op == QLatin1String("reset_password")) return auth_reset_password(r);
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  }
  // Stands ahead of the user check, so experiment_runs() receives the request with no user
  // established. Other experiment_services paths reach experiments() with an e-mail.
  if (area == QLatin1String("experiment_services") && s.value(3) == QLatin1String("runs")) return experiment_runs(r);
  // Every area below needs a signed-in user, so an unknown area gives 401 without a valid token
  // and 404 with one.
  const auto email = user_email(r);
  if (!email)
    return error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("The sign-in has expired or is not valid"));
  if (area == QLatin1String("cluster")) return console_cluster(*email);
  if (area == QLatin1String("console")) return console_session(*email);
  if (area == QLatin1String("instance_types") || area == QLatin1String("instance_templates") ||
      area == QLatin1String("nodes"))
    return workers(r, *email, slow);
  if (area == QLatin1String("connections")) return connections(r, *email);
  if (area == QLatin1String("model_prefixes") || area == QLatin1String("models") ||
      area == QLatin1String("model_versions") || area == QLatin1String("model_deployments"))
    return registry(r, *email);
  if (area == QLatin1String("workflow_services")) return workflows(r, *email);
  if (area == QLatin1String("experiment_services")) return experiments(r, *email);
  if (area == QLatin1String("gpt")) return gpt(r);
  return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
}

}  // namespace tavrixsim
