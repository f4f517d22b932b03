#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to GetModelMetaRequest.
class GetModelMetaResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GetModelMetaResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  std::optional<QString> model_config_json;
  std::optional<QString> prepare_ws_b64;
};

}  // namespace tavrixcore
