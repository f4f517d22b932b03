#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Copies the node's home into another node's.
class ReplicateToRequest : public RequestRecord<ReplicateToRequest> {
 public:
  ReplicateToRequest() = default;
  ReplicateToRequest(QString target_url, QString target_token)
      : target_url(std::move(target_url)), target_token(std::move(target_token)) {}
  static const RecordLayout<ReplicateToRequest>& layout();

  QString target_url;
  QString target_token;
};

}  // namespace tavrixcore
