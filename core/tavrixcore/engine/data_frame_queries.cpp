// The DataFrame members that run queries in the engine: engine-backed frames, text parsing, sorting,
// describe, pivot and distinct counts.
#include "tavrixcore/frame/data_frame.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/derived/pivot_table.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_frame_source.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

using engine::Engine;
using engine::quote_identifier;
using engine::quote_literal;
using engine::TableFrameSource;
using engine::TableHandle;

namespace {

std::shared_ptr<DataFrame> make_mutable() { return std::make_shared<DataFrame>(); }

}  // namespace

// A decimal column carries dtype OBJECT with its decimal type as text, so the dtype alone does not
// tell it from other objects. Where DecimalType::of cannot read that text, the result is an exact
// decimal without width and scale.
ValueType value_type_of(const engine::ColumnMeta& m) {
  if (m.dtype != DType::OBJECT || m.decimal.isEmpty()) return {m.dtype};
  const auto digits = engine::DecimalType::of(m.decimal);
  return digits ? ValueType::exact_decimal(digits->width, digits->scale) : ValueType::exact_decimal();
}

// An engine-backed frame is answered from its table's column metadata, found by name because the
// frame may hold only some of the table's columns or hold them in another order. A frame in memory
// is answered from the column itself.
ValueType value_type_of(const DataFrame& df, int col) {
  if (!df.column_exact_decimal(col)) return {df.dtype(col)};
  if (df.is_engine_backed()) {
    const auto& table = df.source()->table();
    if (const int at = table->column_index(df.column_name(col)); at >= 0)
      return value_type_of(table->columns()[static_cast<size_t>(at)]);
    return ValueType::exact_decimal();
  }
  return value_type_of(df.column(col));
}

// Copies only the columns' metadata into the frame; cells are left to the TableFrameSource. An
// empty list takes every column in the table's order, otherwise the frame follows the order asked
// for, and the first unknown name throws.
std::shared_ptr<const DataFrame> DataFrame::from_table(std::shared_ptr<TableHandle> table, const QStringList& columns) {
  std::vector<int> cols;
  if (columns.isEmpty()) {
    for (size_t i = 0; i < table->columns().size(); ++i) cols.push_back(static_cast<int>(i));
  } else {
    for (const auto& name : columns) {
      const int i = table->column_index(name);
      if (i < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(name));
      cols.push_back(i);
    }
  }
  auto f = make_mutable();
  f->nrows_ = table->row_count();
  for (int i : cols) {
    const auto& m = table->columns()[static_cast<size_t>(i)];
    f->names_ << m.name;
    f->dtypes_.push_back(m.dtype);
    f->tzs_ << m.tz;
    f->dates_.push_back(m.date_only);
    f->decimals_.push_back(m.dtype == DType::OBJECT && !m.decimal.isEmpty());
  }
  auto source = std::make_shared<TableFrameSource>(table, std::move(cols));
  // The label function holds the source weakly: the frame's source_ owns it, and a strong pointer
  // here would keep the source alive as long as any copy of the function. Once the source is gone
  // a label reads as an invalid value.
  std::weak_ptr<TableFrameSource> weak = source;
  f->source_ = std::move(source);
  f->index_ = RowIndex::lazy(f->nrows_, table->text_labels(), [weak](qint64 row) -> QVariant {
    auto src = weak.lock();
    if (!src) return {};
    // Labels come with the block that holds the row: row 1030 in a block starting at 1024 is label
    // 6.
    auto b = src->block_for_row(row);
    return b->labels.value(row - b->start);
  });
  return f;
}

std::shared_ptr<const DataFrame> DataFrame::read_csv_text(const QString& text, QChar sep, bool header) {
  // Qt replaces the XXXXXX with random characters, so parallel calls do not share a folder. The
  // folder and the file in it are deleted when this object leaves scope, on a throw as well.
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/csv_XXXXXX"));
  if (!dir.isValid())
    throw Error(SafeWrite::temp_failure(CorePaths::temp_folder() + QStringLiteral("/csv"), dir.errorString()));
  const QString path = dir.filePath(QStringLiteral("text.csv"));
  SafeWrite::write_temp(path, text.toUtf8());
  if (text.trimmed().isEmpty()) return empty_frame();
  auto& con = Engine::instance().thread_connection();
  const QString from = QStringLiteral("SELECT * FROM read_csv(%1, delim = %2, header = %3, sample_size = 20480)")
                           .arg(quote_literal(path), quote_literal(QString(sep)),
                                header ? QStringLiteral("true") : QStringLiteral("false"));
  try {
    engine::QueryResult r = con.query(engine::canonical_select(con, from));
    return engine::result_to_frame(r);
  } catch (const InvalidInputError&) {
    throw;
  } catch (const Error& e) {
    throw InvalidInputError(QStringLiteral("Could not read the text as delimited data: %1").arg(e.message()));
  }
}

// Writes the sorted rows to a new engine table and leaves this frame as it is. Missing values come
// last in both directions: 3, null, 1 gives 1, 3, null ascending and 3, 1, null descending.
std::shared_ptr<const DataFrame> DataFrame::sort_by(const QString& column, bool ascending) const {
  if (!names_.contains(column)) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(column));
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *this);
  QStringList sel{engine::LABEL_COL};
  // The old position breaks ties, so rows with equal values keep their order, descending too. The
  // same text orders the numbering and the stored rows, which keeps the two in step.
  const QString order =
      QStringLiteral("%1 %2 NULLS LAST, %3")
          .arg(quote_identifier(column), ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"), engine::POS_COL);
  // row_number() counts from 1 and positions from 0, hence the subtraction.
  sel << QStringLiteral("(row_number() OVER (ORDER BY %1) - 1)::BIGINT AS %2").arg(order, engine::POS_COL);
  for (const auto& n : names_) sel << quote_identifier(n);
  auto sorted = eng.create_table_as(
      con, eng.new_table_name(QStringLiteral("s")),
      QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(sel.join(QStringLiteral(", ")), table->quoted_name(), order));
  auto out = from_table(sorted);
  if (source_) return out;
  return out->head(out->row_count());
}

namespace {

// The order is a contract: numeric_figures_sql gives its result columns in this order and
// figures_column reads them by index, with std at index 2.
const QStringList kNumRows{"count", "mean", "std", "min", "25%", "50%", "75%", "max"};

// Every picked column's figures in one scan: the eight figures of column k are result columns 8k..8k+7.
// Each value is read once, as a double (times as nanoseconds, exact decimals as the nearest double), NaN and
// infinities as missing: the figures are those of the finite values. Without with_std the standard deviation is
// left empty (the engine refuses one that leaves the double range: 1e308).
QString numeric_figures_sql(const DataFrame& frame, const std::vector<int>& picked, const QString& t,
                            bool with_std = true) {
  // Three nested selects: the innermost reads column k as vk, the middle one computes six
  // aggregates per column, and the outer one spreads them into eight doubles. For k = 1 the
  // aggregates are a6 to a11, with a10 the list of three quartiles, and the result columns are 8
  // to 15.
  QStringList outer;
  for (size_t k = 0; k < picked.size(); ++k) {
    const auto a = [k](int i) { return QStringLiteral("a%1::DOUBLE").arg(static_cast<qint64>(k) * 6 + i); };
    outer << a(0) << a(1) << a(2) << a(3);
    // The engine's lists count from 1, so [1] is the 25% quartile.
    for (int i = 1; i <= 3; ++i) outer << QStringLiteral("a%1[%2]::DOUBLE").arg(static_cast<qint64>(k) * 6 + 4).arg(i);
    outer << a(5);
  }
  QStringList vals, sel;
  for (size_t k = 0; k < picked.size(); ++k) {
    const int c = picked[k];
    const QString q = quote_identifier(frame.column_name(c));
    // The CASE for floats has no ELSE, so NaN and infinities become null, which the aggregates
    // skip.
    if (frame.dtype(c) == DType::DATETIME)
      vals << QStringLiteral("epoch_ns(CAST(%1 AS TIMESTAMP)) AS v%2").arg(q).arg(k);
    else if (dtype_is_float(frame.dtype(c)))
      vals << QStringLiteral("CASE WHEN isfinite(%1) THEN CAST(%1 AS DOUBLE) END AS v%2").arg(q).arg(k);
    else
      vals << QStringLiteral("CAST(%1 AS DOUBLE) AS v%2").arg(q).arg(k);
    const qint64 b = static_cast<qint64>(k) * 6;
    // quantile_cont interpolates between neighbours: 1, 2, 3, 4 gives 1.75, 2.5 and 3.25. Each
    // chained arg() call fills the lowest marker left, so the calls must follow the numbers %1 to
    // %8.
    sel << QStringLiteral(
               "count(v%1) AS a%2, avg(v%1) AS a%3, %8 AS a%4, min(v%1) AS a%5, "
               "quantile_cont(v%1, [0.25, 0.5, 0.75]) AS a%6, max(v%1) AS a%7")
               .arg(k)
               .arg(b)
               .arg(b + 1)
               .arg(b + 2)
               .arg(b + 3)
               .arg(b + 4)
               .arg(b + 5)
               .arg(with_std ? QStringLiteral("stddev_samp(v%1)").arg(k) : QStringLiteral("NULL::DOUBLE"));
  }
  return QStringLiteral("SELECT %1 FROM (SELECT %2 FROM (SELECT %3 FROM %4))")
      .arg(outer.join(QStringLiteral(", ")), sel.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), t);
}

// One column's eight figures from result columns base..base+7: numbers, or times as text (no std).
Column figures_column(const DataFrame& f, int base, const QString& name, bool is_time, const QString& tz) {
  if (!is_time) {
    Column col(name, DType::FLOAT64);
    // A null figure becomes NaN, such as the std of a single value, or every figure but the count
    // where a column has no finite values.
    for (int i = 0; i < kNumRows.size(); ++i)
      col.append_double(f.is_null(0, base + i) ? std::nan("") : f.iat(0, base + i).toDouble());
    return col;
  }
  Column col(name, DType::OBJECT);
  // The count arrives as a double like the other figures. Cast to an integer, 1234567 keeps all
  // its digits, while QString::number gives a double only six by default.
  col.append_text(QString::number(static_cast<qint64>(f.iat(0, base).toDouble())));
  for (int i = 1; i < kNumRows.size(); ++i) {
    // Index 2 is std, a span and not a point in time, so it is not written as a timestamp. The
    // other figures are null where the column holds no time at all.
    if (i == 2 || f.is_null(0, base + i))
      col.append_null();
    else
      col.append_text(Timestamp{static_cast<qint64>(std::llround(f.iat(0, base + i).toDouble())), tz}.to_string());
  }
  return col;
}

// Count, distinct count, most frequent value (first seen on ties) and its frequency.
Column text_figures_column(engine::DbConnection& con, const QString& name, const QString& t) {
  const QString q = quote_identifier(name);
  Column col(name, DType::OBJECT);
  const qint64 count = con.query_int(QStringLiteral("SELECT count(%1) FROM %2").arg(q, t));
  col.append_text(QString::number(count));
  col.append_text(QString::number(con.query_int(QStringLiteral("SELECT count(DISTINCT %1) FROM %2").arg(q, t))));
  // Ties go to the value with the smallest position: b, a, a, b has two of each, and b wins with
  // position 0 against 1.
  engine::QueryResult r = con.query(QStringLiteral("SELECT %1, count(*) AS n FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 "
                                                   "ORDER BY n DESC, min(%3) LIMIT 1")
                                        .arg(q, t, engine::POS_COL));
  auto f = engine::result_to_frame(r);
  // No group is left when every value is null or there are no rows: count and unique then read 0,
  // top and freq stay empty.
  if (f->row_count() == 0) {
    col.append_null();
    col.append_null();
  } else {
    col.append_text(f->value_text(0, 0));
    col.append_text(f->value_text(0, 1));
  }
  return col;
}

}  // namespace

// Numbers and times win: with at least one such column, all other columns are left out of the
// result. Only a frame without any gets the text figures, for every column.
std::shared_ptr<const DataFrame> DataFrame::describe() const {
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *this);
  const QString t = table->quoted_name();
  std::vector<int> picked;
  for (int c = 0; c < column_count(); ++c)
    if (value_type_of(*this, c).is_number() || dtype(c) == DType::DATETIME) picked.push_back(c);
  std::vector<Column> out;
  if (!picked.empty()) {
    const auto figures = [&](const std::vector<int>& cols, bool with_std) {
      engine::QueryResult r = con.query(numeric_figures_sql(*this, cols, t, with_std));
      return engine::result_to_frame(r);
    };
    // Stays null when the common scan throws, which sends the loop below to separate queries for
    // each column.
    std::shared_ptr<const DataFrame> all;
    try {
      all = figures(picked, true);
    } catch (const Error&) {
      // One column out of the double range fails the scan: each column alone, so only that one loses its std.
    }
    for (size_t k = 0; k < picked.size(); ++k) {
      const int c = picked[k];
      const bool is_time = dtype(c) == DType::DATETIME;
      if (all) {
        out.push_back(figures_column(*all, static_cast<int>(k) * 8, names_[c], is_time, tzs_[c]));
        continue;
      }
      std::shared_ptr<const DataFrame> one;
      try {
        one = figures({c}, true);
      } catch (const Error&) {
        one = figures({c}, false);
      }
      out.push_back(figures_column(*one, 0, names_[c], is_time, tzs_[c]));
    }
    Column labels(QString(), DType::OBJECT);
    for (const auto& l : kNumRows) labels.append_text(l);
    return from_columns(std::move(out), RowIndex::stored(std::move(labels)));
  }
  for (int c = 0; c < column_count(); ++c) out.push_back(text_figures_column(con, names_[c], t));
  Column labels(QString(), DType::OBJECT);
  for (const char* l : {"count", "unique", "top", "freq"}) labels.append_text(QString::fromLatin1(l));
  return from_columns(std::move(out), RowIndex::stored(std::move(labels)));
}

std::shared_ptr<const DataFrame> DataFrame::pivot_table(const PivotSpec& spec) const {
  return engine::PivotTable::pivot_table(*this, spec);
}

// Counts distinct values without the missing ones: 1.5, 1.5, NaN and null gives 1. count(DISTINCT)
// drops nulls by itself.
qint64 DataFrame::unique_count(const QString& column) const {
  const int c = column_index(column);
  if (c < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(column));
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *this);
  const QString q = quote_identifier(column);
  // NaN is a value to the engine and would add one to the count, so float columns filter it out.
  const QString filter = dtype_is_float(dtype(c)) ? QStringLiteral(" FILTER (WHERE NOT isnan(%1))").arg(q) : QString();
  return con.query_int(QStringLiteral("SELECT count(DISTINCT %1)%2 FROM %3").arg(q, filter, table->quoted_name()));
}

}  // namespace tavrixcore
