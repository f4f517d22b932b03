#include "tavrixcore/api_k8s/model_host_client.h"

#include <QFileInfo>
#include <QStringList>

#include "tavrixcore/api_k8s/model_host_url_resolver.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/service_rules.h"

namespace tavrixcore {

QStringList ModelHostClient::known_model_files() { return ServiceRules::known_model_files(); }

std::pair<std::shared_ptr<ModelConfig>, OPResult> ModelHostClient::get_model_config(
    const QString& host_url, const QString& token, const QString& prefix, const QString& model_name,
    const std::optional<ModelVersionInfo>& version_info) {
  log_manager_glbl().add_redaction(token);
  ServiceRequest req;
  req.url = QUrl(ModelHostUrlResolver().resolve_model_url(host_url, prefix, model_name, version_info) +
                 QStringLiteral("?get_meta=true"));
  req.bearer = token.toUtf8();
  req.timeout_ms = 60000;
  const ServiceAnswer a = ServiceHttp::send(req);
  const QString what = QStringLiteral("Reading the model %1/%2").arg(prefix, model_name);
  if (!a.ok()) return {nullptr, a.to_op_result(what)};
  try {
    return {ModelConfig::from_json(QString::fromUtf8(a.body)), OPResult::ok()};
  } catch (const Error&) {
    return {nullptr, OPResult::fail(QStringLiteral("%1: the hosting's model.json is not valid").arg(what), {},
                                    OPResultErrorCode::INVALID_INPUT)};
  }
}

std::pair<std::optional<QString>, OPResult> ModelHostClient::model_upload_files(
    const QString& host_url, const QString& deployment_key, const QString& token, const QString& prefix,
    qint64 model_id, const QString& model_name, const QString& version, const QString& model_dir) {
  log_manager_glbl().add_redaction(token);
  const ModelVersionInfo tag{version.startsWith(QLatin1Char('v')) ? version : QStringLiteral("v") + version};
  const QString base = ModelHostUrlResolver().resolve_model_url(host_url, prefix, model_name, tag);
  if (!QFileInfo(model_dir + QStringLiteral("/model.json")).isFile())
    return {std::nullopt,
            OPResult::fail(QStringLiteral("No model.json in %1").arg(model_dir), {}, OPResultErrorCode::INVALID_INPUT)};
  OPResult result = OPResult::ok();
  int sent = 0;
  for (const QString& name : known_model_files()) {
    const QFileInfo fi(model_dir + QLatin1Char('/') + name);
    if (!fi.exists()) continue;
    if (fi.isSymLink() || !fi.isFile()) {
      result.add_msg(QStringLiteral("Skipped %1: not a regular file").arg(name));
      result.warning = true;
      continue;
    }
    ServiceRequest req;
    req.method = "PUT";
    req.url = QUrl(base + QStringLiteral("/files/") + name);
    req.bearer = token.toUtf8();
    req.content_type = "application/octet-stream";
    req.upload_file = fi.absoluteFilePath();
    req.headers.append({"X-Tavrix-Deployment", deployment_key.toUtf8()});
    req.headers.append({"X-Tavrix-Model-Id", QByteArray::number(model_id)});
    req.timeout_ms = 600000;
    const ServiceAnswer a = ServiceHttp::send(req);
    if (!a.ok()) return {std::nullopt, a.to_op_result(QStringLiteral("Uploading %1").arg(name))};
    ++sent;
  }
  result.msg = QStringLiteral("Uploaded %1 files of %2").arg(sent).arg(model_name);
  return {base, result};
}

}  // namespace tavrixcore
