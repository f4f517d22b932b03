#pragma once

#include <duckdb.h>

#include <QHash>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

inline const QString LABEL_COL = QStringLiteral("__tvx_label");
inline const QString POS_COL = QStringLiteral("__tvx_pos");
inline const QString HIDDEN_PREFIX = QStringLiteral("__tvx_");

// Converts the vectors of result chunks into typed columns (bulk copies for fixed-width values). A leading
// __tvx_label column becomes the row labels, __tvx_pos columns are skipped.
class ChunkReader {
 public:
  // `names`, when given, name the result's columns in turn in place of its own.
  // `wide_integers_exact`: HUGEINT values are read as exact decimals of their digits (else as doubles).
  explicit ChunkReader(QueryResult& result, const QStringList& names = {}, bool wide_integers_exact = false);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;
  // Appends every row of the chunk.
  void append_chunk(const Chunk& chunk);
  // Reserves room for n rows when the count is known ahead.
  void reserve(qint64 n);
  // Appends only the chunk rows whose offsets are listed (ascending).
  void append_rows(const Chunk& chunk, const std::vector<idx_t>& rows);
  // Appends every row of one column of the chunk (its number in columns()).
  void append_column(size_t col, const Chunk& chunk);
  std::vector<Column>& columns() { return cols_; }
  bool has_labels() const { return label_src_ >= 0; }
  Column& labels() { return labels_; }
  std::shared_ptr<const DataFrame> to_frame();

 private:
  struct Src {
    int result_col;
    duckdb_type type;
    DType dtype = DType::OBJECT;
    int decimal_scale = 0;
    duckdb_type decimal_internal = DUCKDB_TYPE_INVALID;
    duckdb_type enum_internal = DUCKDB_TYPE_INVALID;
    std::vector<std::string> enum_dict;
  };
  void append_vector(Column& out, const Src& src, duckdb_vector vec, qint64 n, const std::vector<idx_t>* rows);
  static Src make_src(QueryResult& r, int col);

  std::vector<Src> srcs_;
  std::vector<Column> cols_;
  int label_src_ = -1;
  Src label_info_{};
  Column labels_;
};

// Reads a whole result into an in-memory frame (expected_rows, when known, saves regrowing the columns); `names`,
// when given, name its columns in turn.
std::shared_ptr<const DataFrame> result_to_frame(QueryResult& result, qint64 expected_rows = -1,
                                                 const QStringList& names = {}, bool wide_integers_exact = false);

// The DType a DuckDB type reads as (3.2 table); OBJECT for the text-converted kinds.
DType dtype_of(duckdb_type t);
// A DECIMAL of more digits than a double holds reads as its exact text (OBJECT), a narrower one as FLOAT64.
inline bool decimal_as_text(int width) { return width > 15; }
// As dtype_of, with the width of a DECIMAL.
DType dtype_of(duckdb_logical_type t);
// The DType column `col` of a result reads as.
DType column_dtype(QueryResult& r, int col);
// SQL expression that reads a source column in the engine's canonical column types: DATE kept, second or
// millisecond timestamps widened to TIMESTAMP, HUGEINT and DECIMAL to DOUBLE, BLOB as Base64 text,
// nested values as JSON text, other exotic types as their text. `exact_decimal`: a DECIMAL of more digits than a
// double holds (decimal_as_text), which stays as it is.
QString canonical_expr(const QString& quoted_name, duckdb_type t, bool exact_decimal = false);
// A condition true where a DATE or TIMESTAMP value lies beyond what a frame's nanosecond times hold
// (1677-09-21 to 2262-04-11; infinities included); "" for the types that always fit.
QString outside_frame_times(const QString& quoted_name, duckdb_type t);
// "1677-09-22 to 2262-04-11": the dates a frame's times hold, for messages.
QString frame_times_range();

// The engine's infinities of timestamps (64-bit) and dates (32-bit).
inline constexpr int64_t STAMP_INFINITY = std::numeric_limits<int64_t>::max();
inline constexpr int64_t DATE_INFINITY = std::numeric_limits<int32_t>::max();
// A date or time beyond what a frame's nanoseconds hold (its message names the column and the value).
class BeyondFrameTimesError : public Error {
 public:
  using Error::Error;
};
[[noreturn]] void throw_beyond_frame_times(const QString& column, int64_t units, qint64 unit_ns);
// `units` of `unit_ns` nanoseconds as a frame's nanoseconds. The engine's infinities (+-`infinity`) stay at
// the extremes; any other time beyond 64 bits of nanoseconds throws Error naming `column` and the value, rather
// than wrapping round to another date.
inline int64_t frame_time_ns(const QString& column, int64_t units, qint64 unit_ns, int64_t infinity) {
  int64_t ns;
  if (!__builtin_mul_overflow(units, unit_ns, &ns)) return ns;
  if (units == infinity) return std::numeric_limits<int64_t>::max();
  if (units == -infinity) return std::numeric_limits<int64_t>::min();
  throw_beyond_frame_times(column, units, unit_ns);
}
// `n` timestamps of `factor` nanoseconds each, from `in`, as frame nanoseconds into `out` (8 bytes a row, any
// alignment); a missing row's slot may hold anything. Throws as frame_time_ns does.
void scale_to_frame_ns(void* out, const int64_t* in, const uint64_t* mask, qint64 n, int64_t factor,
                       const QString& column);
// SQL column type for a frame column (DATE for a column of dates).
QString sql_type(DType t, const QString& tz, bool date_only = false);

// Creates table `table` (label, position, then the frame's columns) and fills it through the appender, rows in
// the frame's order. Without positions it is a staged table, its rows numbered by their rowid. An exact decimal
// column becomes a DECIMAL column when its texts fit one: the type `decimal_sources` gives for its name (that of
// the column its values came from) where they fit it (decimal_type_for). Returns each column's DECIMAL type, ""
// for the others.
QStringList append_frame_as_table(DbConnection& con, const QString& table, const DataFrame& frame,
                                  bool with_positions = true, const QHash<QString, QString>& decimal_sources = {});

}  // namespace tavrixcore::engine

namespace tavrixcore::engine {

// "SELECT <canonical columns> FROM (<from_sql>)": probes the source's columns (LIMIT 0) and reads each in
// the engine's canonical types. Refuses column names that start with __tvx_
// (InvalidInputError).
QString canonical_select(DbConnection& con, const QString& from_sql, QStringList* names = nullptr);

}  // namespace tavrixcore::engine
