#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/util/timed_mutex.h"

namespace tavrixcore::engine {

// Storage of an engine-backed frame: a window (some columns, all rows) over an immutable table version.
// Cells are fetched in blocks of BLOCK_ROWS rows by position range into a small LRU cache. The cache lock
// is never held during a fetch: two threads may fetch one block once each.
class TableFrameSource {
 public:
  static constexpr qint64 BLOCK_ROWS = 1024;
  static constexpr qint64 CACHE_BYTES = 8LL * 1024 * 1024;

  struct Block {
    qint64 start = 0;
    std::vector<Column> cols;
    Column labels;
    qint64 bytes = 0;
  };

  TableFrameSource(TableHandlePtr table, std::vector<int> table_cols);
  const TableHandlePtr& table() const { return table_; }
  const std::vector<int>& table_cols() const { return table_cols_; }
  qint64 row_count() const { return table_->row_count(); }

  std::shared_ptr<const Block> block_for_row(qint64 row) const;
  // Whole column i of the window, fetched once and kept.
  const Column& full_column(int i) const;
  // Rows [start, start + n) of the window as columns and labels (no caching).
  std::shared_ptr<const Block> fetch_range(qint64 start, qint64 n) const;
  QString select_list(bool with_label) const;  // quoted column list of the window
  qint64 memory_bytes() const;

 private:
  TableHandlePtr table_;
  std::vector<int> table_cols_;
  mutable TimedMutex mutex_{QStringLiteral("TableFrameSource.cache")};
  mutable std::list<std::pair<qint64, std::shared_ptr<const Block>>> lru_;
  mutable qint64 cached_bytes_ = 0;
  mutable std::map<int, std::shared_ptr<const Column>> full_cols_;
};

}  // namespace tavrixcore::engine
