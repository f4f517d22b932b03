#pragma once

#include <QList>

#include "tavrixcore/api_def/model_search_result.h"

namespace tavrixcore {

// The models a search found.
struct ModelSearchResults {
  QList<ModelSearchResult> results;
  bool operator==(const ModelSearchResults&) const = default;
};

}  // namespace tavrixcore
