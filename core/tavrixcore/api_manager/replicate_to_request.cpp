#include "tavrixcore/api_manager/replicate_to_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

ReplicateToRequest::ReplicateToRequest(QString target_url_, QString target_token_)
    : target_url(std::move(target_url_)), target_token(std::move(target_token_)) {}

QJsonObject ReplicateToRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("target_url"), QJsonValue(target_url));
  o.insert(QStringLiteral("target_token"), QJsonValue(target_token));
  return o;
}

ReplicateToRequest ReplicateToRequest::from_json(const QJsonObject& o) {
  ReplicateToRequest r;
  r.target_url = o.value(QStringLiteral("target_url")).toString();
  r.target_token = o.value(QStringLiteral("target_token")).toString();
  return r;
}

}  // namespace tavrixcore
