#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/view_logs_response.h"

namespace tavrixcore {

// The node service's log (worker id 0) or a worker process's.
class ViewLogsRequest : public RequestRecord<ViewLogsRequest, ViewLogsResponse> {
 public:
  ViewLogsRequest() = default;
  explicit ViewLogsRequest(int worker_id) : worker_id(worker_id) {}
  static const RecordLayout<ViewLogsRequest>& layout();

  int worker_id = 0;
};

}  // namespace tavrixcore
