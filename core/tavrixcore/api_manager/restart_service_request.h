#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Ends every worker process and restarts the node's service.
class RestartServiceRequest : public RequestRecord<RestartServiceRequest> {
 public:
  RestartServiceRequest() = default;
  explicit RestartServiceRequest(QString reason) : reason(std::move(reason)) {}
  static const RecordLayout<RestartServiceRequest>& layout();

  QString reason;
};

}  // namespace tavrixcore
