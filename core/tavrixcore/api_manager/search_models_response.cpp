#include "tavrixcore/api_manager/search_models_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject SearchModelsResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("model_search_results"), RecordJson::search_results(model_search_results));
  return o;
}

void SearchModelsResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  model_search_results = RecordJson::search_results(o.value(QStringLiteral("model_search_results")));
}

}  // namespace tavrixcore
