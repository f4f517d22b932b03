/*
 * Posts a build's run to a hosted service, using the address, token and instance id from a JSON
 * file in the worker's home directory. is_available only tests that a token is there; log_run
 * makes the same test itself, so it can be called without asking first.
 */
#include "tavrixcore/api_k8s/experiment_run_client.h"

#include <QJsonDocument>
#include <QUrl>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {
// Nothing is kept in the client but the home path: is_available and log_run each read the file for
// themselves.
QJsonObject access_of(const QString& home) {
  return SimEnv::read_json(home + QStringLiteral("/.tavrix/service_node.json"));
}
}  // namespace

ExperimentRunClient::ExperimentRunClient(QString worker_home) : home_(std::move(worker_home)) {}

bool ExperimentRunClient::is_available() const {
  return !access_of(home_).value("node_service_token").toString().isEmpty();
}

std::pair<QString, OPResult> ExperimentRunClient::log_run(const QString& experiment_service_key,
                                                          const QJsonObject& run) {
  const QJsonObject access = access_of(home_);
  const QString token = access.value("node_service_token").toString();
  if (token.isEmpty())
    return {QString(), OPResult::fail(QStringLiteral("This Cloud Worker is not run by a hosted service with "
                                                     "experiment services"),
                                      {}, OPResultErrorCode::NOT_CONFIGURED)};
  // Registered before the request is built, so that the token is already known to the log's
  // redaction while sending.
  log_manager_glbl().add_redaction(token);
  ServiceRequest req;
  req.method = "POST";
  req.url = ServiceHttp::api_url(access.value("host_url").toString(),
                                 QStringLiteral("/api/experiment_services/%1/runs")
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(experiment_service_key))));
  req.bearer = token.toUtf8();
  req.headers.append({"X-Tavrix-Node", access.value("instance_id").toString().toUtf8()});
  req.body = QJsonDocument(run).toJson(QJsonDocument::Compact);
  const ServiceAnswer a = ServiceHttp::send_once(req);
  // The run id is empty on failure, so callers decide by the result.
  if (!a.ok()) return {QString(), a.to_op_result(QStringLiteral("Logging the run"))};
  return {a.json.value("run_id").toString(), OPResult::ok()};
}

}  // namespace tavrixcore
