#pragma once

#include <memory>

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

// The answer to GetDFRequest: the sample travels as the message's TVXF payload, not in the JSON body.
class GetDFResponse : public ResponseRecord<GetDFResponse> {
 public:
  static const RecordLayout<GetDFResponse>& layout();

  std::shared_ptr<const DataFrame> df;
};

}  // namespace tavrixcore
