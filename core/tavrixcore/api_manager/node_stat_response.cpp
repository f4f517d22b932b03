/*
 * Keeps the node's system figures under one key, encoded by a helper, with the disk sizes and the
 * worker limit beside them at the top level.
 */
#include "tavrixcore/api_manager/node_stat_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject NodeStatResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("stat"), RecordJson::node_stat(stat));
  o.insert(QStringLiteral("disk_total"), QJsonValue(disk_total));
  o.insert(QStringLiteral("disk_free"), QJsonValue(disk_free));
  o.insert(QStringLiteral("max_workers"), QJsonValue(max_workers));
  return o;
}

void NodeStatResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  stat = RecordJson::node_stat(o.value(QStringLiteral("stat")));
  // Sizes are read through double: 1 TiB, 1099511627776 bytes, is far below 2^53 and comes back
  // exactly.
  if (o.contains(QStringLiteral("disk_total")))
    disk_total = static_cast<qint64>(o.value(QStringLiteral("disk_total")).toDouble());
  if (o.contains(QStringLiteral("disk_free")))
    disk_free = static_cast<qint64>(o.value(QStringLiteral("disk_free")).toDouble());
  // As with the disk sizes, an absent key leaves the current value alone.
  if (o.contains(QStringLiteral("max_workers"))) max_workers = o.value(QStringLiteral("max_workers")).toInt();
}

}  // namespace tavrixcore
