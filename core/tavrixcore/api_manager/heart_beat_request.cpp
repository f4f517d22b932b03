/*
 * Carries no data: the record becomes an empty JSON object, and reading yields a fresh request
 * whatever the input holds.
 */
#include "tavrixcore/api_manager/heart_beat_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject HeartBeatRequest::to_json() const { return {}; }

HeartBeatRequest HeartBeatRequest::from_json(const QJsonObject& o) {
  (void)o;
  return HeartBeatRequest();
}

}  // namespace tavrixcore
