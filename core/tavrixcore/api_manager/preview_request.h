#pragma once

#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The first rows of a source as CSV text, or the text of a file.
class PreviewRequest : public RequestRecord<PreviewRequest, PreviewResponse> {
 public:
  PreviewRequest() = default;
  explicit PreviewRequest(ConnConfPtr conn_conf) : conn_conf(std::move(conn_conf)) {}
  static const RecordLayout<PreviewRequest>& layout();

  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
