#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/frame_source.h"

namespace tavrixcore::engine {

// Storage of an engine-backed frame: a window (some columns, all rows) over an immutable table version.
// Cells are fetched in blocks of BLOCK_ROWS rows by position range into a small LRU cache. The cache lock
// is never held during a fetch: two threads may fetch one block once each.
class TableFrameSource : public FrameSource {
 public:
  static constexpr qint64 CACHE_BYTES = 8LL * 1024 * 1024;

  TableFrameSource(TableHandlePtr table, std::vector<int> table_cols);
  const TableHandlePtr& table() const override { return table_; }
  const std::vector<int>& table_cols() const { return table_cols_; }
  qint64 row_count() const { return table_->row_count(); }

  std::shared_ptr<const Block> block_for_row(qint64 row) const override;
  const Column& full_column(int i) const override;
  std::shared_ptr<const Block> fetch_range(qint64 start, qint64 n) const override;
  QString select_list(bool with_label) const;  // quoted column list of the window
  qint64 memory_bytes() const override;

 private:
  TableHandlePtr table_;
  std::vector<int> table_cols_;
  mutable TimedMutex mutex_{QStringLiteral("TableFrameSource.cache")};
  mutable std::list<std::pair<qint64, std::shared_ptr<const Block>>> lru_;
  mutable qint64 cached_bytes_ = 0;
  mutable std::map<int, std::shared_ptr<const Column>> full_cols_;
};

}  // namespace tavrixcore::engine
