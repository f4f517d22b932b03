/*
 * Ties an engine table or view to a shared handle that describes it and drops it at the end. The
 * factories obtain the shape, by asking the engine or by copying it from a base, and the handle
 * then treats it as fixed. A view's handle keeps its base's handle, so the data outlives whatever
 * reads it. The scan for NaN is done once and remembered, which holds because the rows do not
 * change.
 */
#include "tavrixcore/engine/table_handle.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine {

// Takes the shape as given and asks the engine nothing. The handle counts as a stored table until
// a factory marks it as a view.
TableHandle::TableHandle(std::shared_ptr<Database> db, QString name, std::vector<ColumnMeta> columns, qint64 row_count,
                         bool text_labels)
    : db_(std::move(db)),
      name_(std::move(name)),
      columns_(std::move(columns)),
      row_count_(row_count),
      text_labels_(text_labels) {}

// The body runs before the members are destroyed: db_ still holds the database here, and base_ is
// released only after the view over it is dropped. Failures are ignored.
TableHandle::~TableHandle() {
  // A connection of its own: the handle may go on any thread, also while thread-local connections unwind.
  duckdb_connection con = nullptr;
  if (duckdb_connect(db_->raw(), &con) != DuckDBSuccess) return;
  // The statement has to match the kind of object: DuckDB refuses DROP TABLE on a view, and the
  // reverse, even with IF EXISTS.
  const QByteArray sql =
      QString::fromLatin1(is_view_ ? "DROP VIEW IF EXISTS %1" : "DROP TABLE IF EXISTS %1").arg(quoted_name()).toUtf8();
  duckdb_result res;
  duckdb_query(con, sql.constData(), &res);
  // A result must be destroyed even when its query failed, as it then owns the error message.
  duckdb_destroy_result(&res);
  duckdb_disconnect(&con);
}

QString TableHandle::quoted_name() const { return quote_identifier(name_); }

QStringList TableHandle::column_names() const {
  QStringList out;
  for (const auto& c : columns_) out << c.name;
  return out;
}

// Compares names exactly. The index refers to columns(), so the label and position columns are not
// found.
int TableHandle::column_index(const QString& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

QStringList TableHandle::nan_free_columns(DbConnection& con) const {
  // Held during the scan as well, so threads asking at the same time wait for one scan instead of
  // each running their own.
  std::lock_guard<std::mutex> lock(nan_mutex_);
  if (nan_free_) return *nan_free_;
  QStringList floats, checks;
  for (const auto& c : columns_) {
    if (c.dtype != DType::FLOAT32 && c.dtype != DType::FLOAT64) continue;
    floats << c.name;
    // bool_or gives NULL when there are no rows or only nulls; coalesce makes that false, so such
    // a column counts as free of NaN.
    checks << QStringLiteral("CASE WHEN coalesce(bool_or(isnan(%1)), false) THEN '1' ELSE '0' END")
                  .arg(quote_identifier(c.name));
  }
  QStringList out;
  if (!floats.isEmpty()) {
    // All flags come back as one string, in the order of `floats`: for x, y, z with a NaN only in
    // y it is "010", and x and z are returned.
    const QString flags =
        con.query_value(QStringLiteral("SELECT %1 FROM %2").arg(checks.join(QStringLiteral(" || ")), quoted_name()))
            .toString();
    // A column without a flag is left out, which is the careful answer: its NaN are still handled
    // by the queries.
    for (int i = 0; i < floats.size(); ++i)
      if (i < flags.size() && flags[i] == QLatin1Char('0')) out << floats[i];
  }
  // Stored even when empty, so a table with no such column is not scanned again. If the query
  // throws, nothing is stored and the next call tries again.
  nan_free_ = out;
  return out;
}

QHash<QString, QString> TableHandle::origins() const {
  QHash<QString, QString> out;
  for (const ColumnMeta& c : columns_)
    if (!c.origin.isEmpty()) out.insert(c.name, c.origin);
  return out;
}

// Replaces all origins: a column missing from the map, or one that is not VARCHAR, ends up with
// none.
void TableHandle::set_origins(const QHash<QString, QString>& origins) {
  for (ColumnMeta& c : columns_) c.origin = c.varchar ? origins.value(c.name) : QString();
}

namespace {

// Sorts the columns into two lists: the returned one has them all, `cols` only the data columns.
// The label column just sets `text_labels`, which keeps the caller's value when there is no such
// column.
std::vector<EngineColumn> read_shape(StatementColumns r, std::vector<ColumnMeta>& cols, bool& text_labels) {
  const int n = r.column_count();
  std::vector<EngineColumn> all;
  all.reserve(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) {
    const QString cname = r.column_name(c);
    duckdb_logical_type lt = r.column_logical_type(c);
    const duckdb_type t = duckdb_get_type_id(lt);
    all.push_back(EngineColumn{cname, t});
    if (cname == LABEL_COL) {
      text_labels = t == DUCKDB_TYPE_VARCHAR;
    } else if (cname != POS_COL) {
      cols.push_back(ColumnMeta{cname, dtype_of(lt), t == DUCKDB_TYPE_TIMESTAMP_TZ ? QStringLiteral("UTC") : QString(),
                                t == DUCKDB_TYPE_DATE, t == DUCKDB_TYPE_VARCHAR});
      // Only a decimal that the frame reads as text needs its exact type: width 38 and scale 10
      // give "DECIMAL(38,10)".
      if (t == DUCKDB_TYPE_DECIMAL && cols.back().dtype == DType::OBJECT)
        cols.back().decimal =
            QStringLiteral("DECIMAL(%1,%2)").arg(duckdb_decimal_width(lt)).arg(duckdb_decimal_scale(lt));
      if (t == DUCKDB_TYPE_ENUM) cols.back().dtype = DType::CATEGORY;
    }
    // The C API hands over ownership of the type, so it is freed for each column, after its width
    // and scale have been read.
    duckdb_destroy_logical_type(&lt);
  }
  return all;
}

}  // namespace

std::shared_ptr<TableHandle> TableHandle::adopt(DbConnection& con, const QString& name,
                                                std::optional<qint64> row_count) {
  const QString q = quote_identifier(name);
  std::vector<ColumnMeta> cols;
  bool text_labels = false;
  // Falls back to describing a SELECT when the connection has no column list for this name.
  std::optional<StatementColumns> stored = con.table_columns(name);
  std::vector<EngineColumn> all = read_shape(
      stored ? std::move(*stored) : con.columns_of(QStringLiteral("SELECT * FROM %1").arg(q)), cols, text_labels);
  const qint64 rows = row_count ? *row_count : con.query_int(QStringLiteral("SELECT count(*) FROM %1").arg(q));
  // From here on the handle owns the table; if a step above throws, the table is still the
  // caller's.
  auto out = std::make_shared<TableHandle>(con.database(), name, std::move(cols), rows, text_labels);
  out->engine_columns_ = std::move(all);
  return out;
}

std::shared_ptr<TableHandle> TableHandle::adopt_view(DbConnection& con, const QString& name,
                                                     std::shared_ptr<TableHandle> base,
                                                     std::optional<qint64> row_count) {
  std::vector<ColumnMeta> cols;
  bool text_labels = false;
  std::vector<EngineColumn> all =
      read_shape(con.columns_of(QStringLiteral("SELECT * FROM %1").arg(quote_identifier(name))), cols, text_labels);
  auto out = std::make_shared<TableHandle>(con.database(), name, std::move(cols), row_count.value_or(base->row_count()),
                                           text_labels);
  out->engine_columns_ = std::move(all);
  out->is_view_ = true;
  // A column that stays text under its name keeps the origin it had (an export checks every value again).
  out->set_origins(base->origins());
  // Moved last, because the row count and the origins above are read from it.
  out->base_ = std::move(base);
  return out;
}

// The caller must have created the view under `name` in the base's database, as nothing is
// checked. The label offset, scan order, formats and load record are not taken over from the base.
std::shared_ptr<TableHandle> TableHandle::view_of(const QString& name, std::shared_ptr<TableHandle> base,
                                                  bool text_labels) {
  auto out = std::make_shared<TableHandle>(base->db_, name, base->columns_, base->row_count_, text_labels);
  out->is_view_ = true;
  out->set_origins(base->origins());
  out->base_ = std::move(base);
  return out;
}

}  // namespace tavrixcore::engine
