/*
 * Adds the log text to the JSON fields that Response itself writes and reads.
 */
#include "tavrixcore/api_manager/view_logs_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject ViewLogsResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("log_text"), QJsonValue(log_text));
  return o;
}

// A missing log_text reads as empty text.
void ViewLogsResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  log_text = o.value(QStringLiteral("log_text")).toString();
}

}  // namespace tavrixcore
