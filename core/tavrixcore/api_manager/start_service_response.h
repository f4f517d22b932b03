#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to StartServiceRequest.
class StartServiceResponse : public ResponseRecord<StartServiceResponse> {
 public:
  static const RecordLayout<StartServiceResponse>& layout();

  int port = 0;
  std::optional<QString> token;
};

}  // namespace tavrixcore
