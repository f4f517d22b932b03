#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Memory, disk and worker-process figures of a node.
class NodeStatRequest : public Request {
 public:
  QString type_name() const override { return QStringLiteral("NodeStatRequest"); }
  QJsonObject to_json() const override;
  static NodeStatRequest from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
