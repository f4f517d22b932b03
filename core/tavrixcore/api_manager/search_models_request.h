#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/search_models_response.h"

namespace tavrixcore {

// Registered models whose name contains the decoded filter text.
class SearchModelsRequest : public RequestRecord<SearchModelsRequest, SearchModelsResponse> {
 public:
  SearchModelsRequest() = default;
  SearchModelsRequest(std::optional<QString> filter_string_b64, int max_results)
      : filter_string_b64(std::move(filter_string_b64)), max_results(max_results) {}
  static const RecordLayout<SearchModelsRequest>& layout();

  std::optional<QString> filter_string_b64;
  int max_results = 100;
};

}  // namespace tavrixcore
