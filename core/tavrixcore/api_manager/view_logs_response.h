#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to ViewLogsRequest.
class ViewLogsResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("ViewLogsResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString log_text;
};

}  // namespace tavrixcore
