#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// A model's configuration and preparation worksheet.
class GetModelMetaRequest : public Request {
 public:
  GetModelMetaRequest() = default;
  GetModelMetaRequest(std::optional<QString> model_uri, std::optional<QString> model_json_path);
  QString type_name() const override { return QStringLiteral("GetModelMetaRequest"); }
  QJsonObject to_json() const override;
  static GetModelMetaRequest from_json(const QJsonObject& o);

  std::optional<QString> model_uri;
  std::optional<QString> model_json_path;
};

}  // namespace tavrixcore
