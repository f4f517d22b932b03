#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// Starts a model build, or reports its progress (status_check).
class CreateModelRequest : public Request {
 public:
  CreateModelRequest() = default;
  CreateModelRequest(ModelConfigPtr model_config, bool status_check, qint64 last_reported_log_byte);
  QString type_name() const override { return QStringLiteral("CreateModelRequest"); }
  QJsonObject to_json() const override;
  static CreateModelRequest from_json(const QJsonObject& o);

  ModelConfigPtr model_config;
  bool status_check = false;
  qint64 last_reported_log_byte = 0;
};

}  // namespace tavrixcore
