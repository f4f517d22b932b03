#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to ViewLogsRequest.
class ViewLogsResponse : public ResponseRecord<ViewLogsResponse> {
 public:
  static const RecordLayout<ViewLogsResponse>& layout();

  QString log_text;
};

}  // namespace tavrixcore
