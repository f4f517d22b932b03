#pragma once

#include <QtGlobal>

namespace tavrixcore {

// Size figures of a previewed selection.
struct SelectionStats {
  qint64 sample_rows = 0;
  qint64 total_rows = 0;
  qint64 total_size_in_bytes = 0;
  bool operator==(const SelectionStats&) const = default;
};

}  // namespace tavrixcore
