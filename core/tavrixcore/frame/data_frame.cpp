/*
 * Serves a table from one of two storages: columns held in memory, or an engine source that hands
 * out blocks of rows when source_ is set. Cell reads turn the caller's position into a checked
 * row, then read cols_ directly or the block holding that row. Row selections build a new
 * in-memory frame through from_columns, which checks the columns and derives the per-column
 * metadata from them. CSV output walks both storages through for_each_row_block. A registered
 * table can still be attached to a const frame, so a mutex guards it.
 */
#include "tavrixcore/frame/data_frame.h"

#include <QFile>
#include <QSet>
#include <QTextStream>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

using engine::TableHandle;

namespace {

std::shared_ptr<DataFrame> make_mutable() { return std::make_shared<DataFrame>(); }

}  // namespace

// The static is built once, on first call, and every caller shares it, which works because it is
// handed out as const.
std::shared_ptr<const DataFrame> DataFrame::empty_frame() {
  static const std::shared_ptr<const DataFrame> e = make_mutable();
  return e;
}

std::shared_ptr<const DataFrame> DataFrame::from_columns(std::vector<Column> columns) {
  // The size is read before the call because columns is moved in the same argument list that needs
  // it.
  const qint64 n = columns.empty() ? 0 : columns.front().size();
  return from_columns(std::move(columns), RowIndex::range(n));
}

std::shared_ptr<const DataFrame> DataFrame::from_columns(std::vector<Column> columns, RowIndex index) {
  auto f = make_mutable();
  // The index decides the row count, so an index of 5 labels with no columns gives 5 rows and 0
  // columns.
  f->nrows_ = index.size();
  QSet<QString> seen;
  for (const auto& c : columns) {
    if (c.size() != f->nrows_)
      throw InvalidInputError(
          QStringLiteral("Column '%1' has %2 rows, expected %3").arg(c.name()).arg(c.size()).arg(f->nrows_));
    if (seen.contains(c.name())) throw InvalidInputError(QStringLiteral("Duplicate column name '%1'").arg(c.name()));
    seen.insert(c.name());
    f->names_ << c.name();
    f->dtypes_.push_back(c.dtype());
    f->tzs_ << c.tz();
    f->dates_.push_back(c.date_only());
    f->decimals_.push_back(c.exact_decimal());
  }
  // Moved only after the loop, which still reads names, types and flags from the columns.
  f->cols_ = std::move(columns);
  f->index_ = std::move(index);
  return f;
}

QString DataFrame::dtype_name(int col) const {
  check_col(col);
  // The namespace is spelled out because a plain dtype_name would find the member here, not the
  // free function.
  return tavrixcore::dtype_name(dtypes_[static_cast<size_t>(col)], tzs_.value(col));
}

QStringList DataFrame::dtype_names() const {
  QStringList out;
  for (int c = 0; c < column_count(); ++c) out << dtype_name(c);
  return out;
}

QString DataFrame::value_type_name(int col) const {
  return column_exact_decimal(col) ? QString(DECIMAL_TYPE_NAME) : dtype_name(col);
}

QStringList DataFrame::value_type_names() const {
  QStringList out;
  for (int c = 0; c < column_count(); ++c) out << value_type_name(c);
  return out;
}

// With 10 rows, -1 becomes 9 and -10 becomes 0, while -11 becomes -1 and throws; the message
// reports the position as the caller gave it.
qint64 DataFrame::resolve_row(qint64 row) const {
  const qint64 r = row < 0 ? row + nrows_ : row;
  if (r < 0 || r >= nrows_)
    throw InvalidInputError(QStringLiteral("Row position %1 is out of range for %2 rows").arg(row).arg(nrows_));
  return r;
}

void DataFrame::check_col(int col) const {
  if (col < 0 || col >= column_count())
    throw InvalidInputError(
        QStringLiteral("Column position %1 is out of range for %2 columns").arg(col).arg(column_count()));
}

QVariant DataFrame::iat(qint64 row, int col) const {
  const qint64 r = resolve_row(row);
  check_col(col);
  if (!source_) return cols_[static_cast<size_t>(col)].value(r);
  auto b = source_->block_for_row(r);
  // A block's columns count rows from its own start: row 1030 in a block starting at 1024 is its
  // row 6.
  return b->cols[static_cast<size_t>(col)].value(r - b->start);
}

bool DataFrame::is_null(qint64 row, int col) const {
  const qint64 r = resolve_row(row);
  check_col(col);
  if (!source_) return cols_[static_cast<size_t>(col)].is_null(r);
  auto b = source_->block_for_row(r);
  return b->cols[static_cast<size_t>(col)].is_null(r - b->start);
}

QString DataFrame::value_text(qint64 row, int col) const {
  const qint64 r = resolve_row(row);
  check_col(col);
  if (!source_) return cols_[static_cast<size_t>(col)].text(r);
  auto b = source_->block_for_row(r);
  return b->cols[static_cast<size_t>(col)].text(r - b->start);
}

QVariant DataFrame::row_label(qint64 row) const { return index_.label(resolve_row(row)); }

std::shared_ptr<const DataFrame> DataFrame::head(qint64 n) const {
  // A negative n leaves out that many rows at the end: with 10 rows, -3 keeps the first 7.
  // Clamping turns 15 into 10 and -12 into 0, so no count throws.
  n = std::clamp<qint64>(n < 0 ? nrows_ + n : n, 0, nrows_);
  if (source_) {
    auto b = source_->fetch_range(0, n);
    std::vector<Column> cols = b->cols;
    return from_columns(std::move(cols), RowIndex::stored(b->labels));
  }
  std::vector<Column> cols;
  for (const auto& c : cols_) cols.push_back(c.slice(0, n));
  return from_columns(std::move(cols), index_.slice(0, n));
}

std::shared_ptr<const DataFrame> DataFrame::tail(qint64 n) const {
  // A negative n skips that many rows at the front: with 10 rows, -3 gives n = 7 and start = 3.
  n = std::clamp<qint64>(n < 0 ? nrows_ + n : n, 0, nrows_);
  const qint64 start = nrows_ - n;
  if (source_) {
    auto b = source_->fetch_range(start, n);
    std::vector<Column> cols = b->cols;
    return from_columns(std::move(cols), RowIndex::stored(b->labels));
  }
  std::vector<Column> cols;
  for (const auto& c : cols_) cols.push_back(c.slice(start, n));
  return from_columns(std::move(cols), index_.slice(start, n));
}

std::shared_ptr<const DataFrame> DataFrame::take_rows(const std::vector<qint64>& positions) const {
  std::vector<qint64> pos;
  pos.reserve(positions.size());
  // All positions are resolved before anything is copied, so one out of range throws at once. The
  // order given is kept, and a repeated position repeats its row.
  for (qint64 p : positions) pos.push_back(resolve_row(p));
  if (!source_) {
    std::vector<Column> cols;
    for (const auto& c : cols_) cols.push_back(c.take(pos));
    return from_columns(std::move(cols), index_.take(pos));
  }
  std::vector<Column> cols;
  for (int c = 0; c < column_count(); ++c) {
    cols.emplace_back(names_[c], dtypes_[static_cast<size_t>(c)], tzs_[c]);
    // The constructor takes only name, dtype and time zone, so both flags are set again here;
    // without them from_columns would record the result as plain datetime or text.
    cols.back().set_date_only(column_date_only(c));
    cols.back().set_exact_decimal(column_exact_decimal(c));
  }
  Column labels(QString(), index_.is_text() ? DType::OBJECT : DType::INT64);
  for (qint64 p : pos) {
    auto b = source_->block_for_row(p);
    for (size_t c = 0; c < cols.size(); ++c) cols[c].append_from(b->cols[c], p - b->start);
    labels.append_from(b->labels, p - b->start);
  }
  return from_columns(std::move(cols), RowIndex::stored(std::move(labels)));
}

std::shared_ptr<const DataFrame> DataFrame::select_columns(const QStringList& names) const {
  // Checked up front because indexOf gives -1 for an unknown name, which the cast below would turn
  // into a huge index.
  for (const auto& n : names)
    if (!names_.contains(n)) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(n));
  if (source_) return from_table(source_->table(), names);
  std::vector<Column> cols;
  for (const auto& n : names) cols.push_back(cols_[static_cast<size_t>(names_.indexOf(n))]);
  return from_columns(std::move(cols), index_);
}

// Null here includes NaN and NaT. Rows are tested on the kept columns alone, which loses nothing
// since the dropped ones hold only nulls. When every cell is null, both lists stay empty and the
// result has no rows and no columns.
std::shared_ptr<const DataFrame> DataFrame::drop_all_na_columns_then_rows() const {
  std::vector<int> keep_cols;
  for (int c = 0; c < column_count(); ++c) {
    const Column& col = column(c);
    for (qint64 r = 0; r < nrows_; ++r) {
      if (!col.is_null(r)) {
        keep_cols.push_back(c);
        break;
      }
    }
  }
  std::vector<qint64> keep_rows;
  for (qint64 r = 0; r < nrows_; ++r) {
    for (int c : keep_cols) {
      if (!column(c).is_null(r)) {
        keep_rows.push_back(r);
        break;
      }
    }
  }
  std::vector<Column> cols;
  for (int c : keep_cols) cols.push_back(column(c).take(keep_rows));
  RowIndex idx;
  if (source_) {
    Column labels(QString(), index_.is_text() ? DType::OBJECT : DType::INT64);
    for (qint64 r : keep_rows) labels.append_variant(index_.label(r));
    idx = RowIndex::stored(std::move(labels));
  } else {
    idx = index_.take(keep_rows);
  }
  return from_columns(std::move(cols), std::move(idx));
}

// A single null makes the answer false, and the count of nulls comes first so that unique_count
// runs only for a column without any.
bool DataFrame::column_is_unique(const QString& column) const {
  const int c = column_index(column);
  if (c < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(column));
  const Column& col = this->column(c);
  qint64 non_null = 0;
  for (qint64 r = 0; r < nrows_; ++r)
    if (!col.is_null(r)) ++non_null;
  return non_null == nrows_ && unique_count(column) == nrows_;
}

namespace {

QString csv_field(const QString& s, QChar sep) {
  if (s.contains(sep) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
      s.contains(QLatin1Char('\r'))) {
    QString q = s;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b"; the other
    // way round would double the enclosing quotes too.
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
  }
  return s;
}

}  // namespace

// The label accessor has a different type in each branch, so fn must accept it generically. The
// fifth argument is the frame row at which the passed columns begin.
template <class Fn>
void DataFrame::for_each_row_block(Fn fn) const {
  // fn(const std::vector<Column>& cols, labels accessor, first row, row count)
  if (!source_) {
    // In memory, one call covers the whole frame, even when it has no rows.
    fn(
        cols_, [this](qint64 r) { return index_.label(r); }, 0, nrows_, 0);
    return;
  }
  // Fetching a bounded run of rows at a time avoids loading the whole table. Columns and labels
  // count from 0 within each run, so first is 0 and start carries the offset; fn must not keep the
  // accessor, which refers to the local b.
  for (qint64 start = 0; start < nrows_; start += FrameSource::BLOCK_ROWS * 8) {
    const qint64 n = std::min(FrameSource::BLOCK_ROWS * 8, nrows_ - start);
    auto b = source_->fetch_range(start, n);
    fn(
        b->cols, [&b](qint64 r) { return b->labels.value(r); }, 0, n, start);
  }
}

QString DataFrame::to_csv(const CsvOptions& options) const {
  QString out;
  QTextStream ts(&out);
  const QString sep(options.sep);
  if (options.header) {
    QStringList h;
    // An empty heading over the labels keeps the other names aligned with their columns.
    if (options.index) h << QString();
    for (const auto& n : names_) h << csv_field(n, options.sep);
    ts << h.join(sep) << options.line_terminator;
  }
  for_each_row_block([&](const std::vector<Column>& cols, auto label, qint64 first, qint64 n, qint64) {
    for (qint64 r = first; r < first + n; ++r) {
      QStringList row;
      if (options.index) row << csv_field(tavrixcore::value_text(label(r)), options.sep);
      // Validity is tested rather than is_null, which would also replace NaN with na_rep. The
      // na_rep text goes out as given, without quoting.
      for (const auto& c : cols) row << (!c.is_valid(r) ? options.na_rep : csv_field(c.text(r), options.sep));
      ts << row.join(sep) << options.line_terminator;
    }
  });
  ts.flush();
  return out;
}

void DataFrame::write_csv(const QString& path, const CsvOptions& options) const {
  SafeWrite::File file(path);
  file.open();
  QByteArray buf;
  auto flush = [&](bool force) {
    // Checked after each row, so the buffer passes 1 << 20 (1048576) bytes by no more than one row
    // before it is written.
    if (force || buf.size() > (1 << 20)) {
      file.write(buf);
      buf.clear();
    }
  };
  const QString sep(options.sep);
  const QByteArray eol = options.line_terminator.toUtf8();
  if (options.header) {
    QStringList h;
    if (options.index) h << QString();
    for (const auto& n : names_) h << csv_field(n, options.sep);
    buf += h.join(sep).toUtf8() + eol;
  }
  for_each_row_block([&](const std::vector<Column>& cols, auto label, qint64 first, qint64 n, qint64) {
    for (qint64 r = first; r < first + n; ++r) {
      QStringList row;
      if (options.index) row << csv_field(tavrixcore::value_text(label(r)), options.sep);
      for (const auto& c : cols) row << (!c.is_valid(r) ? options.na_rep : csv_field(c.text(r), options.sep));
      buf += row.join(sep).toUtf8() + eol;
      flush(false);
    }
  });
  // Writes the rows still below the threshold; they have to reach the file before commit.
  flush(true);
  file.commit();
}

// For in-memory storage the reference points into this frame and lives no longer than it does.
// With a source, the entire column is requested, not one block.
const Column& DataFrame::column(int i) const {
  check_col(i);
  if (!source_) return cols_[static_cast<size_t>(i)];
  return source_->full_column(i);
}

qint64 DataFrame::memory_bytes() const {
  if (source_) return source_->memory_bytes();
  qint64 total = index_.memory_bytes();
  for (const auto& c : cols_) total += c.memory_bytes();
  return total;
}

std::shared_ptr<TableHandle> DataFrame::table_handle() const { return source_ ? source_->table() : nullptr; }

// Callers should go on with the returned handle, not the one they passed, since an earlier
// registration wins. Test and assignment share one lock, so two threads cannot both store theirs.
std::shared_ptr<TableHandle> DataFrame::set_registered_table(std::shared_ptr<TableHandle> handle) const {
  TimedLock lock(reg_mutex_);
  if (!registered_) registered_ = std::move(handle);
  return registered_;
}

std::shared_ptr<TableHandle> DataFrame::registered_table() const {
  TimedLock lock(reg_mutex_);
  return registered_;
}

}  // namespace tavrixcore
