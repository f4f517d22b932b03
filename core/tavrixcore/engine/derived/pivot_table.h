#pragma once

#include <memory>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/pivot_spec.h"

namespace tavrixcore::engine {

// Pivot tables computed in the engine over a frame's table; results are in-memory frames.
class PivotTable {
 public:
  inline static const int MAX_COLUMN_KEYS = 1000;

  // Index columns then one aggregated column per column key (named by the key's text form, ascending), or
  // one column named `values` without a column key. Rows with a null or NaN key are dropped; rows sorted by
  // the index keys; combinations without rows stay null; all-null result columns are dropped; labels 0..n-1.
  // aggfunc: mean, sum, median, min, max, std, var, prod (or the quick-pivot texts "Average", "Sum", ...).
  // Throws InvalidInputError for unknown columns or aggregations and for a numeric aggregation of text.
  static std::shared_ptr<const DataFrame> pivot_table(const DataFrame& frame, const PivotSpec& spec);
};

}  // namespace tavrixcore::engine
