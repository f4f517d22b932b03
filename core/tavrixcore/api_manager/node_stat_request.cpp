/*
 * Encodes a request without fields: writing gives an empty JSON object, and reading ignores its
 * input.
 */
#include "tavrixcore/api_manager/node_stat_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject NodeStatRequest::to_json() const { return {}; }

NodeStatRequest NodeStatRequest::from_json(const QJsonObject& o) {
  (void)o;
  return NodeStatRequest();
}

}  // namespace tavrixcore
