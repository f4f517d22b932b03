/*
 * Converts the log request, a single worker id, to JSON and back.
 */
#include "tavrixcore/api_manager/view_logs_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

ViewLogsRequest::ViewLogsRequest(int worker_id_) : worker_id(std::move(worker_id_)) {}

QJsonObject ViewLogsRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("worker_id"), QJsonValue(worker_id));
  return o;
}

ViewLogsRequest ViewLogsRequest::from_json(const QJsonObject& o) {
  ViewLogsRequest r;
  // An absent id keeps the default 0, which selects the node service's own log.
  if (o.contains(QStringLiteral("worker_id"))) r.worker_id = o.value(QStringLiteral("worker_id")).toInt();
  return r;
}

}  // namespace tavrixcore
