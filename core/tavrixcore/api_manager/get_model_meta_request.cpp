/*
 * Moves a model reference between the request object and JSON; the two optional fields travel
 * independently of each other.
 */
#include "tavrixcore/api_manager/get_model_meta_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

GetModelMetaRequest::GetModelMetaRequest(std::optional<QString> model_uri_, std::optional<QString> model_json_path_)
    : model_uri(std::move(model_uri_)), model_json_path(std::move(model_json_path_)) {}

QJsonObject GetModelMetaRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("model_uri"), RecordJson::opt(model_uri));
  o.insert(QStringLiteral("model_json_path"), RecordJson::opt(model_json_path));
  return o;
}

// Neither value depends on the other here, so a request can come out with one, both or none of
// them set.
GetModelMetaRequest GetModelMetaRequest::from_json(const QJsonObject& o) {
  GetModelMetaRequest r;
  r.model_uri = RecordJson::opt_str(o.value(QStringLiteral("model_uri")));
  r.model_json_path = RecordJson::opt_str(o.value(QStringLiteral("model_json_path")));
  return r;
}

}  // namespace tavrixcore
