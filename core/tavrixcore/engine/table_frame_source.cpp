/*
 * Answers a frame's requests for cells by querying its engine table, either a block of rows at a
 * time or a whole column. Blocks pass through a cache bounded by size, while whole columns stay
 * until the source goes. One mutex guards both stores and the byte count, and is let go while a
 * query runs, so each path checks again when it stores its result and keeps the one already there.
 */
#include "tavrixcore/engine/table_frame_source.h"

#include <optional>

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine {

// Each entry of `table_cols` must be a valid index into the table's columns(), which leave out the
// label and position columns; it is not checked here or on use.
TableFrameSource::TableFrameSource(TableHandlePtr table, std::vector<int> table_cols)
    : table_(std::move(table)), table_cols_(std::move(table_cols)) {}

// The label comes first, then the columns in the window's order: a window {2, 0} over a, b, c
// selects the label, "c", "a".
QString TableFrameSource::select_list(bool with_label) const {
  QStringList parts;
  if (with_label) parts << LABEL_COL;
  for (int c : table_cols_) parts << quote_identifier(table_->columns()[static_cast<size_t>(c)].name);
  return parts.join(QStringLiteral(", "));
}

namespace {

// A block sorts a few rows: compressing the sort's payload, which the optimizer plans column by column (seconds
// on a table of thousands of columns), saves nothing there. Set on the connection for the block's query.
class UncompressedSort {
 public:
  explicit UncompressedSort(DbConnection& con) : con_(con) {
    con_.execute(QStringLiteral("SET disabled_optimizers = 'compressed_materialization'"));
  }
  // Errors are swallowed because an exception leaving a destructor would end the program.
  ~UncompressedSort() {
    try {
      con_.execute(QStringLiteral("RESET disabled_optimizers"));
    } catch (...) {
    }
  }
  UncompressedSort(const UncompressedSort&) = delete;
  UncompressedSort& operator=(const UncompressedSort&) = delete;

 private:
  DbConnection& con_;
};

}  // namespace

std::shared_ptr<const TableFrameSource::Block> TableFrameSource::fetch_range(qint64 start, qint64 n) const {
  DbConnection& con = Engine::instance().thread_connection();
  auto b = std::make_shared<Block>();
  b->start = start;
  {
    // A table stored in position order gives its rows in order from a plain scan: no sort to plan or run.
    const bool in_order = table_->scans_in_position_order();
    // Empty for an ordered scan, so the setting is touched only when there is a sort. Declared
    // before the result and the reader, it is undone only after both are gone.
    std::optional<UncompressedSort> plain;
    if (!in_order) plain.emplace(con);
    // The bounds are written into the query: a prepared one is planned again when it runs.
    QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= %4 AND %3 < %5%6")
                                  .arg(select_list(true), table_->quoted_name(), POS_COL)
                                  .arg(start)
                                  .arg(start + n)
                                  .arg(in_order ? QString() : QStringLiteral(" ORDER BY %1").arg(POS_COL)),
                              {}, true);
    ChunkReader reader(r);
    // The last block may be short: with 1000 rows, start 900 and n 200 it reserves min(200, 100) =
    // 100. A start past the end, or an unknown row count of -1, reserves nothing.
    reader.reserve(std::min(n, std::max<qint64>(0, row_count() - start)));
    while (Chunk c = r.fetch_chunk()) reader.append_chunk(c);
    b->cols = std::move(reader.columns());
    b->labels = std::move(reader.labels());
  }
  b->bytes = b->labels.memory_bytes();
  for (const auto& c : b->cols) b->bytes += c.memory_bytes();
  return b;
}

std::shared_ptr<const TableFrameSource::Block> TableFrameSource::block_for_row(qint64 row) const {
  const qint64 k = row / BLOCK_ROWS;
  {
    TimedLock lock(mutex_);
    for (auto it = lru_.begin(); it != lru_.end(); ++it) {
      if (it->first == k) {
        auto b = it->second;
        // Moves the entry to the front without copying it; the back of the list is thus the block
        // unused for longest.
        lru_.splice(lru_.begin(), lru_, it);
        return b;
      }
    }
  }
  auto b = fetch_range(k * BLOCK_ROWS, BLOCK_ROWS);
  TimedLock lock(mutex_);
  // Without this second look a block fetched by two threads would be listed and counted twice.
  for (const auto& e : lru_)
    if (e.first == k) return e.second;  // another thread fetched it meanwhile
  lru_.emplace_front(k, b);
  cached_bytes_ += b->bytes;
  // Two blocks stay however large they are: three of 5 MB exceed the 8 MB limit, one is dropped,
  // and the remaining 10 MB are kept. A dropped block lives on while a caller holds it.
  while (lru_.size() > 2 && cached_bytes_ > CACHE_BYTES) {
    cached_bytes_ -= lru_.back().second->bytes;
    lru_.pop_back();
  }
  return b;
}

// `i` is a position in the window, not in the table. The returned reference stays valid as long as
// the source, because entries are never removed or replaced.
const Column& TableFrameSource::full_column(int i) const {
  {
    TimedLock lock(mutex_);
    auto it = full_cols_.find(i);
    if (it != full_cols_.end()) return *it->second;
  }
  DbConnection& con = Engine::instance().thread_connection();
  const QString name =
      quote_identifier(table_->columns()[static_cast<size_t>(table_cols_[static_cast<size_t>(i)])].name);
  const QString order = table_->scans_in_position_order() ? QString() : QStringLiteral(" ORDER BY %1").arg(POS_COL);
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2%3").arg(name, table_->quoted_name(), order), {}, true);
  ChunkReader reader(r);
  reader.reserve(row_count());
  while (Chunk c = r.fetch_chunk()) reader.append_chunk(c);
  auto col = std::make_shared<const Column>(std::move(reader.columns().at(0)));
  TimedLock lock(mutex_);
  // emplace leaves an existing entry alone, so a reference given out earlier still holds and the
  // later copy is discarded.
  auto [it, inserted] = full_cols_.emplace(i, col);
  return *it->second;
}

qint64 TableFrameSource::memory_bytes() const {
  TimedLock lock(mutex_);
  qint64 total = cached_bytes_;
  for (const auto& [k, c] : full_cols_) total += c->memory_bytes();
  return total;
}

}  // namespace tavrixcore::engine
