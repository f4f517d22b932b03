#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to StartServiceRequest.
class StartServiceResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("StartServiceResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  int port = 0;
  std::optional<QString> token;
};

}  // namespace tavrixcore
