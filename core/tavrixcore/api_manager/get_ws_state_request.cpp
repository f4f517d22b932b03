/*
 * Encodes a request without fields: it writes an empty JSON object and ignores the object it is
 * given to read.
 */
#include "tavrixcore/api_manager/get_ws_state_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GetWSStateRequest::to_json() const { return {}; }

GetWSStateRequest GetWSStateRequest::from_json(const QJsonObject& o) {
  (void)o;
  return GetWSStateRequest();
}

}  // namespace tavrixcore
