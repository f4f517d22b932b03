#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/selection_stats.h"

namespace tavrixcore {

// The answer to PreviewRequest.
class PreviewResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("PreviewResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString csv_str;
  QString preview_text;
  std::optional<SelectionStats> selection_stats;
};

}  // namespace tavrixcore
