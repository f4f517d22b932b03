/*
 * Talks to the web API of a hosted service region on behalf of a signed-in user. Nearly all
 * methods go the same way: they build a path and body, hand them to call(), and turn the JSON
 * answer into records or an OPResult with the small *_of readers. call() adds the access token,
 * renews it when it is missing or refused, and repeats the request once. Access tokens are shared
 * by the clients of this process through a mutex-guarded cache, keyed by host and email. Only
 * reset_password sends its request without call(), as it needs no sign-in.
 */
#include "tavrixcore/api_k8s/k8s_console_client.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

namespace {

// For requests that a user interface waits on: the browser session, model prefixes and models.
constexpr int UI_TIMEOUT_MS = 10000;
// Used by call() when the caller gives no positive time-out.
constexpr int JOB_TIMEOUT_MS = 120000;

// Access tokens of this process by sign-in, so that each new client does not renew the sign-in.
struct CachedAccess {
  QString access_token;
  // Compared with CoreClock::now_ms(), so it is a point in time on that clock, not a duration.
  qint64 expires_ms = 0;
};
// A function-local static is created at first use, and by the language rules only once even when
// threads race for it, so no start-up order between source files matters.
TimedMutex& cache_mutex() {
  static TimedMutex m{QStringLiteral("k8s access tokens")};
  return m;
}
// Hold cache_mutex() for as long as the returned reference or an iterator into the hash is in use;
// an insert by another thread may move the entries.
QHash<QString, CachedAccess>& cache() {
  static QHash<QString, CachedAccess> c;
  return c;
}
// Spellings of one sign-in must meet in one entry: " Host// " and "host" both become "host" before
// the email is added. Trimming comes first, since a trailing blank would hide the slashes from the
// loop.
QString cache_key(const QString& host, const QString& email) {
  QString h = host.trimmed().toLower();
  while (h.endsWith(QLatin1Char('/'))) h.chop(1);
  return h + QLatin1Char('|') + email.toLower();
}

// Shared ending of the calls that return no data: a failure is described with the text in what,
// and a success carries the service's message, empty when there is none.
OPResult result_of(const ServiceAnswer& a, const QString& what) {
  if (!a.ok()) return a.to_op_result(what);
  return OPResult::ok(a.json.value("message").toString());
}

// A missing can_write reads as false, so write access has to be stated by the service.
ModelPrefix prefix_of(const QJsonObject& o) {
  return ModelPrefix{o.value("prefix").toString(), o.value("key").toString(), o.value("can_write").toBool()};
}

// The id is read with toInteger() because it is 64 bits wide; toInt() would give 0 for a value
// beyond the range of int.
ModelMetaVersion version_of(const QJsonObject& o) {
  ModelMetaVersion v;
  v.id = o.value("id").toInteger();
  v.version = o.value("version").toInt();
  const QJsonObject d = o.value("model_deployment").toObject();
  v.model_deployment = ModelDeployment{d.value("key").toString(), d.value("name").toString()};
  v.published = o.value("published").toBool();
  return v;
}

ModelMeta model_of(const QJsonObject& o) {
  ModelMeta m;
  m.model_id = o.value("model_id").toInteger();
  m.name = o.value("name").toString();
  m.model_prefix = prefix_of(o.value("model_prefix").toObject());
  for (const QJsonValue& v : o.value("model_versions").toArray()) m.model_versions << version_of(v.toObject());
  // null or a missing key leaves the member as constructed, so a model without a production
  // version is not given an empty one with id 0. The staging version below follows the same rule.
  if (o.value("production_version").isObject())
    m.production_version = version_of(o.value("production_version").toObject());
  if (o.value("staging_version").isObject()) m.staging_version = version_of(o.value("staging_version").toObject());
  return m;
}

// Missing keys become empty texts, 0 or false; no error is raised for an incomplete entry.
CloudInstanceTypeDef type_of(const QJsonObject& o) {
  CloudInstanceTypeDef t;
  t.instance_type = o.value("instance_type").toString();
  t.default_ = o.value("default").toBool();
  t.cpu_cores = o.value("cpu_cores").toInt();
  t.memory_gb = o.value("memory_gb").toDouble();
  t.gpu_cores = o.value("gpu_cores").toDouble();
  t.cloud = o.value("cloud").toString();
  t.power = o.value("power").toDouble();
  t.local_ssd = o.value("local_ssd").toDouble();
  t.network = o.value("network").toString();
  t.development_only = o.value("development_only").toBool();
  return t;
}

InstanceTemplate template_of(const QJsonObject& o) {
  InstanceTemplate t;
  t.instance_template_id = o.value("instance_template_id").toString();
  // Set only for a real number, so that a template without an order is not taken for one with
  // order 0.
  if (o.value("order").isDouble()) t.order = o.value("order").toInt();
  t.min_app_version = o.value("min_app_version").toString();
  t.rec_app_version = o.value("rec_app_version").toString();
  t.is_gpu = o.value("is_gpu").toBool();
  t.version = o.value("version").toString();
  t.startup_script = o.value("startup_script").toString();
  // A missing or malformed date gives an invalid QDateTime, not an error.
  t.created_date = QDateTime::fromString(o.value("created_date").toString(), Qt::ISODate);
  t.friendly_name = o.value("friendly_name").toString();
  t.extension = o.value("extension").toString();
  return t;
}

// Percent-encodes reserved characters, so an id or key cannot change the shape of the URL: a/b
// becomes a%2Fb and a&b becomes a%26b.
QString encoded(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

}  // namespace

// Prepares the token manager from the region's configuration and takes over a cached access token
// if one is still valid. No request is made through call() here; a missing token is dealt with at
// the first call.
K8sConsoleClient::K8sConsoleClient(std::shared_ptr<K8sRegion> region) : region_(std::move(region)) {
  if (!region_) throw InvalidInputError(QStringLiteral("A console client needs a service region"));
  const auto config = region_->k8s_config();
  // A region without a configuration gets an empty host and email rather than an exception.
  token_manager_ =
      std::make_unique<K8sTokenManager>(config ? config->host_url() : QString(), config ? config->email() : QString());
  if (config) token_manager_->set_refresh_token(config->refresh_token());
  // Held to the end of the constructor, because the iterator points into the shared hash until the
  // token has been read from it.
  TimedLock lock(cache_mutex());
  const auto it = cache().constFind(cache_key(token_manager_->host_url(), token_manager_->email()));
  // An expired entry is skipped but left in place; the next successful renewal overwrites it.
  if (it != cache().constEnd() && it->expires_ms > CoreClock::now_ms())
    token_manager_->set_access_token(it->access_token);
}

K8sConsoleClient::~K8sConsoleClient() = default;

QString K8sConsoleClient::host_url() const { return token_manager_->host_url(); }

// Sends one authorized request and returns the answer as it is, failures included, so callers must
// test ok(). The order is: get a token if there is none, send, and on HTTP 401 renew once and send
// again. By the meaning of 401 the service refused the credentials, so repeating a POST does not
// do its work twice.
ServiceAnswer K8sConsoleClient::call(const QByteArray& method, const QString& path, const QJsonObject& body,
                                     int timeout_ms) {
  const QString host = host_url();
  // Returns true when a new access token is in the token manager and the cache. On an
  // OperationError it fills *failed, which must not be null, and returns false; exceptions of
  // other types pass through to the caller of call().
  auto renew = [&](ServiceAnswer* failed) {
    try {
      // Runs before the cache lock is taken, so other clients can use the cache while the sign-in
      // is being renewed.
      token_manager_->refresh();
      // The service answers an access token for an hour; renew a little early.
      TimedLock lock(cache_mutex());
      // Replaces an older entry of the same sign-in. The lifetime is 50 * 60 * 1000 = 3,000,000
      // ms, ten minutes short of the hour.
      cache().insert(cache_key(host, token_manager_->email()),
                     CachedAccess{token_manager_->access_token(), CoreClock::now_ms() + 50 * 60 * 1000});
      return true;
    } catch (const OperationError& e) {
      failed->failure = e.op_result();
      // Marks the result in the flag as well as in the code, so that a check of either one
      // recognises a lost sign-in.
      if (failed->failure->error_code == OPResultErrorCode::UNAUTHORIZED) failed->failure->is_unauthorized = true;
      TimedLock lock(cache_mutex());
      // Without this, a new client could pick up the cached token of a sign-in that can no longer
      // be renewed.
      cache().remove(cache_key(host, token_manager_->email()));
      return false;
    }
  };
  ServiceRequest req;
  req.method = method;
  req.url = ServiceHttp::api_url(host, path);
  // The body argument is ignored for GET and DELETE. Other methods send it even when it is empty,
  // as {}.
  if (method != "GET" && method != "DELETE") req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  req.timeout_ms = timeout_ms > 0 ? timeout_ms : JOB_TIMEOUT_MS;
  ServiceAnswer failed;
  // With no token at all the request would be pointless, so a failed renewal is returned before
  // anything is sent.
  if (token_manager_->access_token().isEmpty() && !renew(&failed)) return failed;
  req.bearer = token_manager_->access_token().toUtf8();
  ServiceAnswer a = ServiceHttp::send(req);
  // Other errors, such as 403 or 500, go back at once; a new token would not help them.
  if (a.status != 401) return a;
  if (!renew(&failed)) return failed;
  // The request still holds the refused token, so the bearer must be set again before the second
  // send.
  req.bearer = token_manager_->access_token().toUtf8();
  a = ServiceHttp::send(req);
  // A second 401 is final: there is no further renewal, which rules out an endless loop, and the
  // answer tells the user that the sign-in has expired.
  if (a.status == 401) {
    a.failure = OPResult::fail(K8sTokenManager::expired_message(host), QStringLiteral("HTTP 401"),
                               OPResultErrorCode::UNAUTHORIZED);
  }
  return a;
}

std::pair<ClusterDefinition, OPResult> K8sConsoleClient::get_cluster_definition() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/cluster"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Reading the cluster of %1").arg(host_url()))};
  return {ClusterDefinition{a.json.value("name").toString(), a.json.value("region_name").toString()}, OPResult::ok()};
}

// Both passwords are registered for redaction before the request is made, so that they are known
// to the log by the time it is sent.
OPResult K8sConsoleClient::change_password(const QString& email, const QString& old_password,
                                           const QString& new_password) {
  log_manager_glbl().add_redaction(old_password);
  log_manager_glbl().add_redaction(new_password);
  const ServiceAnswer a =
      call("POST", QStringLiteral("/api/auth/change_password"),
           QJsonObject{
               {"email", email.trimmed().toLower()}, {"old_password", old_password}, {"new_password", new_password}});
  return result_of(a, QStringLiteral("Changing the password"));
}

// Serves each step of a reset by what is given: the email alone, the email with a code, or also
// the new password. A value that is not given is left out of the body, not sent as an empty text.
OPResult K8sConsoleClient::reset_password(const QString& email, const std::optional<QString>& temp_code,
                                          const std::optional<QString>& new_password) {
  QJsonObject body{{"email", email.trimmed().toLower()}};
  if (temp_code) {
    log_manager_glbl().add_redaction(*temp_code);
    body.insert("code", *temp_code);
  }
  if (new_password) {
    log_manager_glbl().add_redaction(*new_password);
    body.insert("new_password", *new_password);
  }
  // Bypasses call(), which would first demand an access token, something a user who has lost the
  // password may be unable to get.
  ServiceRequest req;
  req.method = "POST";
  req.url = ServiceHttp::api_url(host_url(), QStringLiteral("/api/auth/reset_password"));
  req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  return result_of(ServiceHttp::send(req), QStringLiteral("Resetting the password"));
}

// nullopt means that the request failed, while an empty map means that the service gave no
// cookies. The cause of a failure is not passed on.
std::optional<QMap<QString, QString>> K8sConsoleClient::get_console_browser_session_cookies() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/console/session"), {}, UI_TIMEOUT_MS);
  if (!a.ok()) return std::nullopt;
  QMap<QString, QString> out;
  const QJsonObject c = a.json.value("cookies").toObject();
  for (auto it = c.begin(); it != c.end(); ++it) {
    // Session cookies are credentials, so each value is registered for redaction before it is
    // handed out.
    log_manager_glbl().add_redaction(it.value().toString());
    out.insert(it.key(), it.value().toString());
  }
  return out;
}

std::pair<QList<WorkflowService>, OPResult> K8sConsoleClient::get_workflow_services() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/workflow_services"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the workflow services"))};
  QList<WorkflowService> out;
  // Indexing a QJsonValue with a missing key gives an undefined value, so absent fields become
  // empty texts.
  for (const QJsonValue& v : a.json.value("workflow_services").toArray())
    out << WorkflowService{v["key"].toString(), v["name"].toString(), v["url"].toString()};
  return {out, OPResult::ok()};
}

std::pair<QList<ExperimentService>, OPResult> K8sConsoleClient::get_experiment_services() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/experiment_services"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the experiment services"))};
  QList<ExperimentService> out;
  for (const QJsonValue& v : a.json.value("experiment_services").toArray())
    out << ExperimentService{v["key"].toString(), v["name"].toString(), v["url"].toString()};
  return {out, OPResult::ok()};
}

// With the flag set, the filter applies twice: the query asks the service for writable prefixes,
// and the loop drops those whose can_write is not true.
std::pair<QList<ModelPrefix>, OPResult> K8sConsoleClient::get_model_prefixes(bool only_with_model_write_access) {
  const ServiceAnswer a =
      call("GET", QStringLiteral("/api/model_prefixes?write=%1").arg(only_with_model_write_access ? "true" : "false"),
           {}, UI_TIMEOUT_MS);
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the model prefixes"))};
  QList<ModelPrefix> out;
  for (const QJsonValue& v : a.json.value("prefixes").toArray()) {
    const ModelPrefix p = prefix_of(v.toObject());
    if (!only_with_model_write_access || p.can_write) out << p;
  }
  return {out, OPResult::ok()};
}

std::pair<QList<ModelMeta>, OPResult> K8sConsoleClient::get_models(const QString& prefix_key) {
  // Without the encoding, an & in the prefix key would start a new query parameter.
  const ServiceAnswer a =
      call("GET", QStringLiteral("/api/models?prefix_key=%1").arg(encoded(prefix_key)), {}, UI_TIMEOUT_MS);
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the models of %1").arg(prefix_key))};
  QList<ModelMeta> out;
  for (const QJsonValue& v : a.json.value("models").toArray()) out << model_of(v.toObject());
  return {out, OPResult::ok()};
}

std::pair<ModelMeta, OPResult> K8sConsoleClient::get_model_by_id(qint64 model_id) {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/models/%1").arg(model_id));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Reading model %1").arg(model_id))};
  return {model_of(a.json.value("model").toObject()), OPResult::ok()};
}

// The id is 0 on failure, so test the result before using it.
std::pair<qint64, OPResult> K8sConsoleClient::create_model(const QString& name, const QString& prefix_key) {
  const ServiceAnswer a =
      call("POST", QStringLiteral("/api/models"), QJsonObject{{"name", name}, {"prefix_key", prefix_key}});
  if (!a.ok()) return {0, a.to_op_result(QStringLiteral("Creating the model %1").arg(name))};
  return {a.json.value("model_id").toInteger(), OPResult::ok()};
}

// Returns the version as the service created it; its number is assigned there and is not part of
// the request.
std::pair<ModelMetaVersion, OPResult> K8sConsoleClient::create_model_meta_version(qint64 model_id,
                                                                                  const QString& deployment_key) {
  const ServiceAnswer a = call("POST", QStringLiteral("/api/models/%1/versions").arg(model_id),
                               QJsonObject{{"deployment_key", deployment_key}});
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Creating a version of model %1").arg(model_id))};
  return {version_of(a.json.value("version").toObject()), OPResult::ok()};
}

OPResult K8sConsoleClient::publish_model_meta_version(qint64 version_id) {
  return result_of(call("POST", QStringLiteral("/api/model_versions/%1/publish").arg(version_id)),
                   QStringLiteral("Publishing model version %1").arg(version_id));
}

OPResult K8sConsoleClient::delete_model_meta_version(qint64 version_id) {
  return result_of(call("DELETE", QStringLiteral("/api/model_versions/%1").arg(version_id)),
                   QStringLiteral("Removing model version %1").arg(version_id));
}

OPResult K8sConsoleClient::delete_model(qint64 model_id) {
  return result_of(call("DELETE", QStringLiteral("/api/models/%1").arg(model_id)),
                   QStringLiteral("Removing model %1").arg(model_id));
}

std::pair<QList<ModelDeployment>, OPResult> K8sConsoleClient::get_model_deployments() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/model_deployments"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the model deployments"))};
  QList<ModelDeployment> out;
  for (const QJsonValue& v : a.json.value("deployments").toArray())
    out << ModelDeployment{v["key"].toString(), v["name"].toString()};
  return {out, OPResult::ok()};
}

// Uses POST because the upload flag travels in the body, which call() would drop for a GET.
std::pair<QString, OPResult> K8sConsoleClient::get_model_token(qint64 model_id, bool upload) {
  const ServiceAnswer a =
      call("POST", QStringLiteral("/api/models/%1/token").arg(model_id), QJsonObject{{"upload", upload}});
  if (!a.ok()) return {QString(), a.to_op_result(QStringLiteral("Getting a token for model %1").arg(model_id))};
  const QString token = a.json.value("token").toString();
  // Registered before the token leaves this method, so callers need not do it.
  log_manager_glbl().add_redaction(token);
  return {token, OPResult::ok()};
}

std::pair<QString, OPResult> K8sConsoleClient::gpt_get_code(const QString& user_query, const QString& code_language,
                                                            const QString& sample_data) {
  const ServiceAnswer a =
      call("POST", QStringLiteral("/api/gpt/code"),
           QJsonObject{{"user_query", user_query}, {"code_language", code_language}, {"sample_data", sample_data}});
  if (!a.ok()) return {QString(), a.to_op_result(QStringLiteral("Generating code"))};
  return {a.json.value("code").toString(), OPResult::ok()};
}

// Keeps the order in which the service lists the types; nothing is sorted or filtered here. The
// template and node lists below do the same.
std::pair<QList<CloudInstanceTypeDef>, OPResult> K8sConsoleClient::list_instance_types() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/instance_types"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the worker sizes"))};
  QList<CloudInstanceTypeDef> out;
  for (const QJsonValue& v : a.json.value("instance_types").toArray()) out << type_of(v.toObject());
  return {out, OPResult::ok()};
}

std::pair<QList<InstanceTemplate>, OPResult> K8sConsoleClient::list_instance_templates() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/instance_templates"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the worker images"))};
  QList<InstanceTemplate> out;
  for (const QJsonValue& v : a.json.value("instance_templates").toArray()) out << template_of(v.toObject());
  return {out, OPResult::ok()};
}

std::pair<QList<K8sNodeRecord>, OPResult> K8sConsoleClient::list_nodes() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/nodes"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the Cloud Workers of %1").arg(host_url()))};
  QList<K8sNodeRecord> out;
  for (const QJsonValue& v : a.json.value("nodes").toArray()) out << K8sNodeRecord::from_json(v.toObject());
  return {out, OPResult::ok()};
}

// On failure the record is a default-constructed one, to be ignored.
std::pair<K8sNodeRecord, OPResult> K8sConsoleClient::get_node(const QString& instance_id) {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/nodes/%1").arg(encoded(instance_id)));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Reading the Cloud Worker %1").arg(instance_id))};
  return {K8sNodeRecord::from_json(a.json.value("node").toObject()), OPResult::ok()};
}

// Returns the new worker's record as the service describes it in its answer. The method does not
// wait for the worker to come up; later states have to be read with get_node or list_nodes.
std::pair<K8sNodeRecord, OPResult> K8sConsoleClient::launch_node(const K8sLaunchRequest& request) {
  const ServiceAnswer a = call("POST", QStringLiteral("/api/nodes"), request.to_json());
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Launching a Cloud Worker"))};
  const K8sNodeRecord rec = K8sNodeRecord::from_json(a.json.value("node").toObject());
  return {rec, OPResult::ok(QStringLiteral("Launched %1").arg(rec.name))};
}

// Starting, rebooting, resetting and terminating differ only in the last path segment. A
// successful result means that the service accepted the request; the worker's state is not polled.
OPResult K8sConsoleClient::start_node(const QString& id) {
  return result_of(call("POST", QStringLiteral("/api/nodes/%1/start").arg(encoded(id))),
                   QStringLiteral("Starting the Cloud Worker %1").arg(id));
}
OPResult K8sConsoleClient::reboot_node(const QString& id) {
  return result_of(call("POST", QStringLiteral("/api/nodes/%1/reboot").arg(encoded(id))),
                   QStringLiteral("Rebooting the Cloud Worker %1").arg(id));
}
OPResult K8sConsoleClient::reset_node(const QString& id) {
  return result_of(call("POST", QStringLiteral("/api/nodes/%1/reset").arg(encoded(id))),
                   QStringLiteral("Resetting the Cloud Worker %1").arg(id));
}
OPResult K8sConsoleClient::terminate_node(const QString& id) {
  return result_of(call("POST", QStringLiteral("/api/nodes/%1/terminate").arg(encoded(id))),
                   QStringLiteral("Terminating the Cloud Worker %1").arg(id));
}
// The source goes into the path and the target into the body, so swapping the two arguments
// reverses the direction of the copy.
OPResult K8sConsoleClient::replicate_node(const QString& source, const QString& target) {
  return result_of(call("POST", QStringLiteral("/api/nodes/%1/replicate").arg(encoded(source)),
                        QJsonObject{{"target_instance_id", target}}),
                   QStringLiteral("Replicating the Cloud Worker %1").arg(source));
}

std::pair<QString, OPResult> K8sConsoleClient::view_node_logs(const QString& id, std::optional<int> worker_id) {
  QString path = QStringLiteral("/api/nodes/%1/logs").arg(encoded(id));
  // Tests for presence, not for a non-zero value, so worker 0 can be asked for. The query is
  // formatted by itself and then appended: an encoded id may contain %2F, and a second arg() over
  // the whole path could take its %2 for a place marker.
  if (worker_id) path += QStringLiteral("?worker_id=%1").arg(*worker_id);
  const ServiceAnswer a = call("GET", path);
  if (!a.ok()) return {QString(), a.to_op_result(QStringLiteral("Reading the log of %1").arg(id))};
  return {a.json.value("log").toString(), OPResult::ok()};
}

// The expiry is parsed as an ISO date and is invalid when the service sends none, so check
// isValid() before comparing it with a clock.
std::pair<K8sWorkerToken, OPResult> K8sConsoleClient::get_node_token(const QString& id) {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/nodes/%1/token").arg(encoded(id)));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Getting a token for the Cloud Worker %1").arg(id))};
  K8sWorkerToken t{a.json.value("token").toString(),
                   QDateTime::fromString(a.json.value("expires_at").toString(), Qt::ISODate)};
  // Done before the token is returned, as in get_model_token.
  log_manager_glbl().add_redaction(t.token);
  return {t, OPResult::ok()};
}

// Records are passed on as K8sConnectionRecord::from_json reads them, including those of kinds
// that are not editable.
std::pair<QList<K8sConnectionRecord>, OPResult> K8sConsoleClient::list_connections() {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/connections"));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Listing the connections of %1").arg(host_url()))};
  QList<K8sConnectionRecord> out;
  for (const QJsonValue& v : a.json.value("connections").toArray()) out << K8sConnectionRecord::from_json(v.toObject());
  return {out, OPResult::ok()};
}

std::pair<K8sConnectionRecord, OPResult> K8sConsoleClient::get_connection(const QString& conn_uuid) {
  const ServiceAnswer a = call("GET", QStringLiteral("/api/connections/%1").arg(encoded(conn_uuid)));
  if (!a.ok()) return {{}, a.to_op_result(QStringLiteral("Reading the connection"))};
  return {K8sConnectionRecord::from_json(a.json.value("connection").toObject()), OPResult::ok()};
}

// The failure text uses the record's name only, because conn_conf can hold secrets in clear.
std::pair<QString, OPResult> K8sConsoleClient::create_connection(const K8sConnectionRecord& record) {
  const ServiceAnswer a = call("POST", QStringLiteral("/api/connections"), record.to_json());
  if (!a.ok()) return {QString(), a.to_op_result(QStringLiteral("Saving the connection %1").arg(record.name))};
  // The uuid comes from the service's answer; the caller needs it for later reads, updates and
  // deletions.
  return {a.json.value("uuid").toString(), OPResult::ok()};
}

// record.uuid must be filled, since it selects the connection in the path. The body is the full
// record, not just the changed fields.
OPResult K8sConsoleClient::update_connection(const K8sConnectionRecord& record) {
  return result_of(call("PUT", QStringLiteral("/api/connections/%1").arg(encoded(record.uuid)), record.to_json()),
                   QStringLiteral("Saving the connection %1").arg(record.name));
}

// Takes only the uuid, so the failure text cannot name the connection.
OPResult K8sConsoleClient::delete_connection(const QString& conn_uuid) {
  return result_of(call("DELETE", QStringLiteral("/api/connections/%1").arg(encoded(conn_uuid))),
                   QStringLiteral("Deleting the connection"));
}

}  // namespace tavrixcore
