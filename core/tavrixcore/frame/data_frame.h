#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/csv_options.h"
#include "tavrixcore/frame/dtype.h"
#include "tavrixcore/frame/frame_source.h"
#include "tavrixcore/frame/pivot_spec.h"
#include "tavrixcore/frame/row_index.h"
#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore {

namespace engine {
class TableHandle;
}  // namespace engine

// An immutable, typed, columnar table with row labels, shared as Ptr<const DataFrame>. Small and derived
// frames keep their columns in memory; worksheet data is a window over an engine table whose cells are
// fetched in blocks of rows on demand. The members that run engine queries (from_table, read_csv_text,
// sort_by, describe, pivot_table, unique_count) are defined with the engine.
class DataFrame {
 public:
  // A frame of 0 rows and 0 columns (named so because empty() is the pandas-style test below).
  static std::shared_ptr<const DataFrame> empty_frame();
  // In-memory frame; every column must have index.size() rows (throws InvalidInputError otherwise, and for
  // duplicate column names).
  static std::shared_ptr<const DataFrame> from_columns(std::vector<Column> columns, RowIndex index);
  static std::shared_ptr<const DataFrame> from_columns(std::vector<Column> columns);  // labels 0..n-1
  // Engine-backed frame over a table (columns: every non-hidden column when empty).
  static std::shared_ptr<const DataFrame> from_table(std::shared_ptr<engine::TableHandle> table,
                                                     const QStringList& columns = {});
  // Parses delimited text with type inference; labels 0..n-1. Throws on malformed text.
  static std::shared_ptr<const DataFrame> read_csv_text(const QString& text, QChar sep = QLatin1Char(','),
                                                        bool header = true);

  DataFrame() = default;
  bool is_engine_backed() const { return source_ != nullptr; }
  qint64 row_count() const { return nrows_; }
  int column_count() const { return static_cast<int>(names_.size()); }
  bool empty() const { return nrows_ == 0 || names_.isEmpty(); }
  QStringList columns() const { return names_; }
  QString column_name(int i) const { return names_.value(i); }
  int column_index(const QString& name) const { return static_cast<int>(names_.indexOf(name)); }
  DType dtype(int col) const { return dtypes_.at(static_cast<size_t>(col)); }
  QString dtype_name(int col) const;
  QStringList dtype_names() const;
  QString column_tz(int col) const { return tzs_.value(col); }
  // A datetime column of calendar dates (Column::date_only).
  bool column_date_only(int col) const {
    return col >= 0 && static_cast<size_t>(col) < dates_.size() && dates_[static_cast<size_t>(col)];
  }
  // A text column of an exact decimal's digits (Column::exact_decimal).
  bool column_exact_decimal(int col) const {
    return col >= 0 && static_cast<size_t>(col) < decimals_.size() && decimals_[static_cast<size_t>(col)];
  }
  // The dtype name, or DECIMAL_TYPE_NAME for an exact decimal column: the type the column's values compute as, for
  // the checks of expressions and typed values.
  QString value_type_name(int col) const;
  QStringList value_type_names() const;

  // Negative positions count from the end; out-of-range positions throw InvalidInputError.
  QVariant iat(qint64 row, int col) const;
  bool is_null(qint64 row, int col) const;
  QString value_text(qint64 row, int col) const;
  QVariant row_label(qint64 row) const;
  const RowIndex& index() const { return index_; }

  std::shared_ptr<const DataFrame> head(qint64 n) const;
  std::shared_ptr<const DataFrame> tail(qint64 n) const;
  std::shared_ptr<const DataFrame> take_rows(const std::vector<qint64>& positions) const;
  std::shared_ptr<const DataFrame> select_columns(const QStringList& names) const;
  std::shared_ptr<const DataFrame> sort_by(const QString& column, bool ascending = true) const;
  std::shared_ptr<const DataFrame> describe() const;
  std::shared_ptr<const DataFrame> pivot_table(const PivotSpec& spec) const;
  std::shared_ptr<const DataFrame> drop_all_na_columns_then_rows() const;
  qint64 unique_count(const QString& column) const;
  bool column_is_unique(const QString& column) const;
  // Missing values as na_rep; a float's NaN is a value ("nan"), written as the cells show it.
  QString to_csv(const CsvOptions& options = {}) const;
  void write_csv(const QString& path, const CsvOptions& options = {}) const;
  const Column& column(int i) const;
  qint64 memory_bytes() const;

  // Engine side: the table this frame reads (engine-backed), or the table it was registered as once.
  std::shared_ptr<engine::TableHandle> table_handle() const;
  std::shared_ptr<FrameSource> source() const { return source_; }
  // Keeps the first table registered for this frame and returns it (a racing thread's copy is dropped).
  std::shared_ptr<engine::TableHandle> set_registered_table(std::shared_ptr<engine::TableHandle> handle) const;
  std::shared_ptr<engine::TableHandle> registered_table() const;

 private:
  qint64 resolve_row(qint64 row) const;
  void check_col(int col) const;
  template <class Fn>
  void for_each_row_block(Fn fn) const;

  QStringList names_;
  std::vector<DType> dtypes_;
  QStringList tzs_;
  std::vector<bool> dates_;
  std::vector<bool> decimals_;
  qint64 nrows_ = 0;
  RowIndex index_;
  std::vector<Column> cols_;             // in-memory storage
  std::shared_ptr<FrameSource> source_;  // engine-backed storage
  mutable TimedMutex reg_mutex_{QStringLiteral("DataFrame.registration")};
  mutable std::shared_ptr<engine::TableHandle> registered_;
};

using DataFramePtr = std::shared_ptr<const DataFrame>;

}  // namespace tavrixcore
