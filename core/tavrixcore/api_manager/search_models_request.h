#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Registered models whose name contains the decoded filter text.
class SearchModelsRequest : public Request {
 public:
  SearchModelsRequest() = default;
  SearchModelsRequest(std::optional<QString> filter_string_b64, int max_results);
  QString type_name() const override { return QStringLiteral("SearchModelsRequest"); }
  QJsonObject to_json() const override;
  static SearchModelsRequest from_json(const QJsonObject& o);

  std::optional<QString> filter_string_b64;
  int max_results = 100;
};

}  // namespace tavrixcore
