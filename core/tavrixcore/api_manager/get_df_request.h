#pragma once

#include "tavrixcore/api_manager/get_df_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// A sample of the worker's current data (TVXF in the answer's payload).
class GetDFRequest : public RequestRecord<GetDFRequest, GetDFResponse> {
 public:
  GetDFRequest() = default;
  GetDFRequest(std::optional<QString> sampling_method, std::optional<qint64> sample_size_app)
      : sampling_method(std::move(sampling_method)), sample_size_app(std::move(sample_size_app)) {}
  static const RecordLayout<GetDFRequest>& layout();

  std::optional<QString> sampling_method;
  std::optional<qint64> sample_size_app;
};

}  // namespace tavrixcore
