#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Copies the node's home into another node's.
class ReplicateToRequest : public Request {
 public:
  ReplicateToRequest() = default;
  ReplicateToRequest(QString target_url, QString target_token);
  QString type_name() const override { return QStringLiteral("ReplicateToRequest"); }
  QJsonObject to_json() const override;
  static ReplicateToRequest from_json(const QJsonObject& o);

  QString target_url;
  QString target_token;
};

}  // namespace tavrixcore
