#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Keeps a worker process (and its node) from ending for idleness.
class HeartBeatRequest : public Request {
 public:
  QString type_name() const override { return QStringLiteral("HeartBeatRequest"); }
  QJsonObject to_json() const override;
  static HeartBeatRequest from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
