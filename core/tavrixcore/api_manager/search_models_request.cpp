#include "tavrixcore/api_manager/search_models_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

SearchModelsRequest::SearchModelsRequest(std::optional<QString> filter_string_b64_, int max_results_)
    : filter_string_b64(std::move(filter_string_b64_)), max_results(std::move(max_results_)) {}

QJsonObject SearchModelsRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("filter_string_b64"), RecordJson::opt(filter_string_b64));
  o.insert(QStringLiteral("max_results"), QJsonValue(max_results));
  return o;
}

SearchModelsRequest SearchModelsRequest::from_json(const QJsonObject& o) {
  SearchModelsRequest r;
  r.filter_string_b64 = RecordJson::opt_str(o.value(QStringLiteral("filter_string_b64")));
  if (o.contains(QStringLiteral("max_results"))) r.max_results = o.value(QStringLiteral("max_results")).toInt();
  return r;
}

}  // namespace tavrixcore
