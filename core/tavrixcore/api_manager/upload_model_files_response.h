#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to UploadModelFilesRequest.
class UploadModelFilesResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("UploadModelFilesResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString model_url;
};

}  // namespace tavrixcore
