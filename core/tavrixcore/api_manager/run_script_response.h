#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to RunScriptRequest.
class RunScriptResponse : public ResponseRecord<RunScriptResponse> {
 public:
  static const RecordLayout<RunScriptResponse>& layout();

  QString std_out;
  QString std_err;
};

}  // namespace tavrixcore
