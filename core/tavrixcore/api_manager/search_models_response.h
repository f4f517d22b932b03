#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to SearchModelsRequest.
class SearchModelsResponse : public ResponseRecord<SearchModelsResponse> {
 public:
  static const RecordLayout<SearchModelsResponse>& layout();

  ModelSearchResults model_search_results;
};

}  // namespace tavrixcore
