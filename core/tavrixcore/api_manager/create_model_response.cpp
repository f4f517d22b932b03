/*
 * Extends the JSON of the Response base class with the model configuration, the log text and the
 * log position, and fills an existing object from the same keys.
 */
#include "tavrixcore/api_manager/create_model_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject CreateModelResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("model_config"), RecordJson::model_config(model_config));
  o.insert(QStringLiteral("current_log"), QJsonValue(current_log));
  o.insert(QStringLiteral("last_reported_log_byte"), QJsonValue(last_reported_log_byte));
  return o;
}

void CreateModelResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  model_config = RecordJson::model_config(o.value(QStringLiteral("model_config")));
  current_log = o.value(QStringLiteral("current_log")).toString();
  // Without the key the position already held stays, while current_log above is overwritten with
  // an empty string.
  if (o.contains(QStringLiteral("last_reported_log_byte")))
    last_reported_log_byte = static_cast<qint64>(o.value(QStringLiteral("last_reported_log_byte")).toDouble());
}

}  // namespace tavrixcore
