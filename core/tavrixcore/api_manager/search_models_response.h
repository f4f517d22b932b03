#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_def/model_search_results.h"
#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to SearchModelsRequest.
class SearchModelsResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("SearchModelsResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  ModelSearchResults model_search_results;
};

}  // namespace tavrixcore
