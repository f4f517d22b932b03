#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Ends one worker process.
class KillWorkerRequest : public Request {
 public:
  KillWorkerRequest() = default;
  KillWorkerRequest(int worker_id, QString worker_uuid);
  QString type_name() const override { return QStringLiteral("KillWorkerRequest"); }
  QJsonObject to_json() const override;
  static KillWorkerRequest from_json(const QJsonObject& o);

  int worker_id = 0;
  QString worker_uuid;
};

}  // namespace tavrixcore
