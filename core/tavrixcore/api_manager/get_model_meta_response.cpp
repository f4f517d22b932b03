/*
 * Writes two optional texts on top of the base Response fields and restores them with the same
 * keys.
 */
#include "tavrixcore/api_manager/get_model_meta_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GetModelMetaResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("model_config_json"), RecordJson::opt(model_config_json));
  o.insert(QStringLiteral("prepare_ws_b64"), RecordJson::opt(prepare_ws_b64));
  return o;
}

// Changes the object it is called on: both texts are assigned on each call, whatever they held
// before.
void GetModelMetaResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  model_config_json = RecordJson::opt_str(o.value(QStringLiteral("model_config_json")));
  prepare_ws_b64 = RecordJson::opt_str(o.value(QStringLiteral("prepare_ws_b64")));
}

}  // namespace tavrixcore
