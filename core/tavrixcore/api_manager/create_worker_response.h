#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to CreateWorkerRequest.
class CreateWorkerResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("CreateWorkerResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  int worker_id = 0;
  QString worker_uuid;
};

}  // namespace tavrixcore
