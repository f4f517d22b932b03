/*
 * Carries the model configuration, the status_check flag and the log position between a
 * CreateModelRequest and JSON.
 */
#include "tavrixcore/api_manager/create_model_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

CreateModelRequest::CreateModelRequest(ModelConfigPtr model_config_, bool status_check_, qint64 last_reported_log_byte_)
    : model_config(std::move(model_config_)),
      status_check(std::move(status_check_)),
      last_reported_log_byte(std::move(last_reported_log_byte_)) {}

QJsonObject CreateModelRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("model_config"), RecordJson::model_config(model_config));
  o.insert(QStringLiteral("status_check"), QJsonValue(status_check));
  o.insert(QStringLiteral("last_reported_log_byte"), QJsonValue(last_reported_log_byte));
  return o;
}

CreateModelRequest CreateModelRequest::from_json(const QJsonObject& o) {
  CreateModelRequest r;
  r.model_config = RecordJson::model_config(o.value(QStringLiteral("model_config")));
  // Without the key the member keeps its default; a key holding something other than a boolean
  // reads as false.
  if (o.contains(QStringLiteral("status_check"))) r.status_check = o.value(QStringLiteral("status_check")).toBool();
  // The number passes through a double, which is exact only up to 2^53: 9007199254740992 survives,
  // while 9007199254740993 comes back as 9007199254740992.
  if (o.contains(QStringLiteral("last_reported_log_byte")))
    r.last_reported_log_byte = static_cast<qint64>(o.value(QStringLiteral("last_reported_log_byte")).toDouble());
  return r;
}

}  // namespace tavrixcore
