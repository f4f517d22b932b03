#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/cloud_def/node_system_stat.h"

namespace tavrixcore {

// The answer to NodeStatRequest.
class NodeStatResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("NodeStatResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  NodeSystemStat stat;
  qint64 disk_total = 0;
  qint64 disk_free = 0;
  int max_workers = 0;
};

}  // namespace tavrixcore
