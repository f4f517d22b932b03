#pragma once

#include <QString>
#include <memory>

#include "tavrixcore/frame/data_frame.h"

namespace tavrixworker {

// A data profile as one static HTML page (no scripts): overview, one section per column with its figures,
// a histogram of numeric columns as inline SVG bars and the most frequent values; with an original frame, the
// same figures of the loaded data side by side.
class WorkerProfile {
 public:
  static QString html(const QString& title, const std::shared_ptr<const tavrixcore::DataFrame>& df,
                      const std::shared_ptr<const tavrixcore::DataFrame>& original = {});
};

}  // namespace tavrixworker
