#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Uploads a model folder's known files to model hosting.
class UploadModelFilesRequest : public Request {
 public:
  UploadModelFilesRequest() = default;
  UploadModelFilesRequest(QString model_dir, QString region_url, QString deployment_key, QString token, QString prefix,
                          qint64 model_id, QString model_name, QString version);
  QString type_name() const override { return QStringLiteral("UploadModelFilesRequest"); }
  QJsonObject to_json() const override;
  static UploadModelFilesRequest from_json(const QJsonObject& o);

  QString model_dir;
  QString region_url;
  QString deployment_key;
  QString token;
  QString prefix;
  qint64 model_id = 0;
  QString model_name;
  QString version;
};

}  // namespace tavrixcore
