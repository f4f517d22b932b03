#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// The answer to CreateModelRequest.
class CreateModelResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("CreateModelResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  ModelConfigPtr model_config;
  QString current_log;
  qint64 last_reported_log_byte = 0;
};

}  // namespace tavrixcore
