#pragma once

#include <memory>
#include <vector>

#include "tavrixcore/frame/column.h"

namespace tavrixcore {

namespace engine {
class TableHandle;
}  // namespace engine

// Storage of a frame that does not keep its columns in memory: a window over rows kept elsewhere, read in
// blocks of rows. The engine provides the one implementation (a window over an engine table).
class FrameSource {
 public:
  static constexpr qint64 BLOCK_ROWS = 1024;

  struct Block {
    qint64 start = 0;
    std::vector<Column> cols;
    Column labels;
    qint64 bytes = 0;
  };

  virtual ~FrameSource() = default;
  // The table the rows come from.
  virtual const std::shared_ptr<engine::TableHandle>& table() const = 0;
  // The block holding row (cached).
  virtual std::shared_ptr<const Block> block_for_row(qint64 row) const = 0;
  // Whole column i of the window, fetched once and kept.
  virtual const Column& full_column(int i) const = 0;
  // Rows [start, start + n) of the window as columns and labels (no caching).
  virtual std::shared_ptr<const Block> fetch_range(qint64 start, qint64 n) const = 0;
  virtual qint64 memory_bytes() const = 0;
};

}  // namespace tavrixcore
