/*
 * Converts the model upload request to JSON and back under matching key names. Only the
 * description of the job travels in this object: the folder is named by its path, and no file
 * content is read here.
 */
#include "tavrixcore/api_manager/upload_model_files_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

// The first five arguments are all strings, so two swapped ones still compile; callers must follow
// the field order.
UploadModelFilesRequest::UploadModelFilesRequest(QString model_dir_, QString region_url_, QString deployment_key_,
                                                 QString token_, QString prefix_, qint64 model_id_, QString model_name_,
                                                 QString version_)
    : model_dir(std::move(model_dir_)),
      region_url(std::move(region_url_)),
      deployment_key(std::move(deployment_key_)),
      token(std::move(token_)),
      prefix(std::move(prefix_)),
      model_id(std::move(model_id_)),
      model_name(std::move(model_name_)),
      version(std::move(version_)) {}

QJsonObject UploadModelFilesRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("model_dir"), QJsonValue(model_dir));
  o.insert(QStringLiteral("region_url"), QJsonValue(region_url));
  o.insert(QStringLiteral("deployment_key"), QJsonValue(deployment_key));
  // The key name matters beyond parsing: wire::redacted_text masks text values whose key contains
  // "token".
  o.insert(QStringLiteral("token"), QJsonValue(token));
  o.insert(QStringLiteral("prefix"), QJsonValue(prefix));
  o.insert(QStringLiteral("model_id"), QJsonValue(model_id));
  o.insert(QStringLiteral("model_name"), QJsonValue(model_name));
  o.insert(QStringLiteral("version"), QJsonValue(version));
  return o;
}

UploadModelFilesRequest UploadModelFilesRequest::from_json(const QJsonObject& o) {
  UploadModelFilesRequest r;
  r.model_dir = o.value(QStringLiteral("model_dir")).toString();
  r.region_url = o.value(QStringLiteral("region_url")).toString();
  r.deployment_key = o.value(QStringLiteral("deployment_key")).toString();
  r.token = o.value(QStringLiteral("token")).toString();
  r.prefix = o.value(QStringLiteral("prefix")).toString();
  if (o.contains(QStringLiteral("model_id")))
    r.model_id = static_cast<qint64>(o.value(QStringLiteral("model_id")).toDouble());
  r.model_name = o.value(QStringLiteral("model_name")).toString();
  r.version = o.value(QStringLiteral("version")).toString();
  return r;
}

}  // namespace tavrixcore
