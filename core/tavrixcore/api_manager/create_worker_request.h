#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Starts a worker process on the node.
class CreateWorkerRequest : public Request {
 public:
  QString type_name() const override { return QStringLiteral("CreateWorkerRequest"); }
  QJsonObject to_json() const override;
  static CreateWorkerRequest from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
