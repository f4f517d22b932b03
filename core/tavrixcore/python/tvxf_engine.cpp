// Engine-backed frames: one scan of the table, its vectors copied into the file's buffers.

#include "tavrixcore/python/tvxf_layout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore::tvxf_layout {

namespace {

// Bytes per value of an engine type whose vector holds the file's values as they are (or timestamps to scale to
// nanoseconds); -1 for text; 0 for the types the ChunkReader converts (dates, intervals, decimals, enums, ...).
int direct_width(duckdb_type t) {
  switch (t) {
    case DUCKDB_TYPE_BOOLEAN:
    case DUCKDB_TYPE_TINYINT:
    case DUCKDB_TYPE_UTINYINT:
      return 1;
    case DUCKDB_TYPE_SMALLINT:
    case DUCKDB_TYPE_USMALLINT:
      return 2;
    case DUCKDB_TYPE_INTEGER:
    case DUCKDB_TYPE_UINTEGER:
    case DUCKDB_TYPE_FLOAT:
      return 4;
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_UBIGINT:
    case DUCKDB_TYPE_DOUBLE:
    case DUCKDB_TYPE_TIMESTAMP_NS:
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_S:
      return 8;
    case DUCKDB_TYPE_VARCHAR:
      return -1;
    default:
      return 0;
  }
}

inline bool row_valid(const uint64_t* mask, qint64 i) { return !mask || ((mask[i / 64] >> (i % 64)) & 1); }

// One scanned column (a frame column or the labels): where it goes and the rows of the block being gathered.
struct ScanCol {
  int result_col = 0;
  duckdb_type type = DUCKDB_TYPE_INVALID;
  int width = 0;           // direct_width of the type, or the file width when the ChunkReader converts it
  int reader_col = -1;     // converted by the ChunkReader: its column number
  int decimal_scale = -1;  // an exact decimal, its texts (or scaled integers) made from the vector's integers
  duckdb_type decimal_internal = DUCKDB_TYPE_INVALID;  // and their engine type
  bool scaled = false;                                 // written as the vector's integers
  bool wide = false;                                   // and as 128-bit ones
  QString name;
  int data = -1, offsets = -1, valid = -1;  // buffer numbers
  qint64 text_size = 0;                     // text: the planned data length
  bool ended = false;                       // exact decimal texts: each followed by a NUL
  qint64 text_at = 0;                       // text bytes so far
  std::vector<uint8_t> fixed;
  std::vector<qint64> offs;
  std::string text;
  std::vector<uint8_t> validity;
};

class ScanWriter {
 public:
  ScanWriter(const QString& path, const Plan& plan, std::vector<ScanCol> cols)
      : path_(path), plan_(plan), cols_(std::move(cols)) {}

  // Writes the file from the scan's rows. Without `ordered`, false when the rows do not come in position order
  // (nothing usable written).
  bool run(engine::QueryResult& r, bool ordered) {
    for (ScanCol& c : cols_) {
      c.text_at = 0;
      clear(c);
    }
    engine::ChunkReader reader(r);
    Writer w(path_, plan_);
    qint64 row = 0, block = 0;
    while (engine::Chunk chunk = r.fetch_chunk()) {
      const qint64 m = chunk.size();
      if (row + m > plan_.n) throw changed();
      if (!ordered && !in_order(chunk.vector(1), row, m)) return false;
      for (ScanCol& c : cols_) {
        if (c.decimal_scale >= 0)
          stage_decimal(c, chunk.vector(c.result_col), m);
        else if (c.reader_col >= 0)
          stage_converted(c, reader, chunk);
        else
          stage(c, chunk.vector(c.result_col), m);
      }
      row += m;
      block += m;
      if (block >= kBlockRows) {
        for (ScanCol& c : cols_) flush(w, c);
        block = 0;
      }
    }
    if (row != plan_.n) throw changed();
    for (ScanCol& c : cols_) {
      flush(w, c);
      if (c.offsets < 0) continue;
      if (c.text_at != c.text_size) throw changed();
      w.put(c.offsets, &c.text_at, 8);
    }
    w.close();
    return true;
  }

 private:
  Error changed() const {
    return Error(QStringLiteral("Could not write %1: the table changed while it was written").arg(path_));
  }

  static bool in_order(duckdb_vector pos, qint64 row, qint64 m) {
    if (const uint64_t* mask = duckdb_vector_get_validity(pos))
      for (qint64 i = 0; i < m; ++i)
        if (!row_valid(mask, i)) return false;
    const auto* p = static_cast<const int64_t*>(duckdb_vector_get_data(pos));
    for (qint64 i = 0; i < m; ++i)
      if (p[i] != row + i) return false;
    return true;
  }

  void stage(ScanCol& c, duckdb_vector vec, qint64 m) {
    const uint64_t* mask = duckdb_vector_get_validity(vec);
    const void* src = duckdb_vector_get_data(vec);
    if (c.width < 0) {
      const auto* strs = static_cast<const duckdb_string_t*>(src);
      for (qint64 i = 0; i < m; ++i) {
        c.offs.push_back(c.text_at);
        if (row_valid(mask, i)) {
          const uint32_t len = strs[i].value.inlined.length;
          c.text.append(len <= 12 ? strs[i].value.inlined.inlined : strs[i].value.pointer.ptr, len);
          c.text_at += len;
        }
      }
      if (c.text_at > c.text_size) throw changed();
    } else {
      const size_t at = c.fixed.size();
      c.fixed.resize(at + static_cast<size_t>(m * c.width));
      uint8_t* out = c.fixed.data() + at;
      switch (c.type) {
        case DUCKDB_TYPE_TIMESTAMP:
        case DUCKDB_TYPE_TIMESTAMP_TZ:
          engine::scale_to_frame_ns(out, static_cast<const int64_t*>(src), mask, m, 1000, c.name);
          break;
        case DUCKDB_TYPE_TIMESTAMP_MS:
          engine::scale_to_frame_ns(out, static_cast<const int64_t*>(src), mask, m, 1000000, c.name);
          break;
        case DUCKDB_TYPE_TIMESTAMP_S:
          engine::scale_to_frame_ns(out, static_cast<const int64_t*>(src), mask, m, 1000000000, c.name);
          break;
        default:
          std::memcpy(out, src, static_cast<size_t>(m * c.width));
      }
      // The slots of missing values hold zeros.
      if (mask && c.valid >= 0)
        for (qint64 i = 0; i < m; ++i)
          if (!row_valid(mask, i)) std::memset(out + i * c.width, 0, static_cast<size_t>(c.width));
    }
    stage_validity(c, mask, m);
  }

  static void stage_validity(ScanCol& c, const uint64_t* mask, qint64 m) {
    if (c.valid < 0) return;
    const size_t at = c.validity.size();
    c.validity.resize(at + static_cast<size_t>(m), 1);
    if (mask)
      for (qint64 i = 0; i < m; ++i) c.validity[at + static_cast<size_t>(i)] = row_valid(mask, i) ? 1 : 0;
  }

  // An exact decimal's texts written as the frame reads them, straight from the engine's integers.
  void stage_decimal(ScanCol& c, duckdb_vector vec, qint64 m) {
    const uint64_t* mask = duckdb_vector_get_validity(vec);
    const void* src = duckdb_vector_get_data(vec);
    switch (c.decimal_internal) {
      case DUCKDB_TYPE_SMALLINT:
        put_decimal_values(c, static_cast<const int16_t*>(src), mask, m);
        break;
      case DUCKDB_TYPE_INTEGER:
        put_decimal_values(c, static_cast<const int32_t*>(src), mask, m);
        break;
      case DUCKDB_TYPE_BIGINT:
        put_decimal_values(c, static_cast<const int64_t*>(src), mask, m);
        break;
      default:
        put_decimal_values(c, static_cast<const duckdb_hugeint*>(src), mask, m);
    }
    if (c.text_at > c.text_size) throw changed();
    stage_validity(c, mask, m);
  }

  template <class T>
  void put_decimal_values(ScanCol& c, const T* data, const uint64_t* mask, qint64 m) {
    if (!c.scaled)
      put_decimals(c, data, mask, m);
    else if (c.wide)
      put_wide(c, data, mask, m);
    else if (!put_scaled(c, data, mask, m))
      throw changed();  // measured to fit before the scan
  }

  // The engine's integers as 64-bit ones, 0 for a missing value; false when one does not fit 18 digits.
  template <class T>
  static bool put_scaled(ScanCol& c, const T* data, const uint64_t* mask, qint64 m) {
    constexpr int64_t kLimit = 1000000000000000000LL;
    const size_t at = c.fixed.size();
    c.fixed.resize(at + static_cast<size_t>(m) * 8);
    auto* out = reinterpret_cast<int64_t*>(c.fixed.data() + at);
    bool fits = true;
    for (qint64 i = 0; i < m; ++i) {
      if (!row_valid(mask, i)) {
        out[i] = 0;
        continue;
      }
      if constexpr (std::is_same_v<T, duckdb_hugeint>) {
        const __int128 v = engine::hugeint_value(data[i].upper, data[i].lower);
        fits = fits && v < kLimit && v > -kLimit;
        out[i] = static_cast<int64_t>(v);
      } else {
        out[i] = data[i];
      }
    }
    return fits;
  }

  // The engine's integers as 128-bit ones (low half first), 0 for a missing value.
  template <class T>
  void put_wide(ScanCol& c, const T* data, const uint64_t* mask, qint64 m) {
    if constexpr (!std::is_same_v<T, duckdb_hugeint>) {
      throw changed();  // planned from a 128-bit column
    } else {
      static_assert(sizeof(duckdb_hugeint) == 16);
      const size_t at = c.fixed.size();
      c.fixed.resize(at + static_cast<size_t>(m) * 16);
      uint8_t* out = c.fixed.data() + at;
      std::memcpy(out, data, static_cast<size_t>(m) * 16);
      if (mask)
        for (qint64 i = 0; i < m; ++i)
          if (!row_valid(mask, i)) std::memset(out + i * 16, 0, 16);
    }
  }

  template <class T>
  static void put_decimals(ScanCol& c, const T* data, const uint64_t* mask, qint64 m) {
    char buf[49];
    char* const end = buf + 48;
    *end = '\0';
    const size_t mark = c.ended ? 1 : 0;
    for (qint64 i = 0; i < m; ++i) {
      c.offs.push_back(c.text_at);
      const char* at = end;
      if (row_valid(mask, i)) {
        if constexpr (std::is_same_v<T, duckdb_hugeint>)
          at = decimal_chars(engine::hugeint_value(data[i].upper, data[i].lower), c.decimal_scale, end);
        else
          at = decimal_chars(data[i], c.decimal_scale, end);
      }
      const size_t len = static_cast<size_t>(end - at) + mark;
      c.text.append(at, len);
      c.text_at += static_cast<qint64>(len);
    }
  }

  // A type without a direct copy, read as the frame reads it.
  void stage_converted(ScanCol& c, engine::ChunkReader& reader, const engine::Chunk& chunk) {
    Column& col = reader.columns()[static_cast<size_t>(c.reader_col)];
    const bool date_only = col.date_only(), exact_decimal = col.exact_decimal();
    col = Column(col.name(), col.dtype(), col.tz());
    col.set_date_only(date_only);
    col.set_exact_decimal(exact_decimal);
    reader.append_column(static_cast<size_t>(c.reader_col), chunk);
    const qint64 m = col.size();
    const bool nulls = !col.validity().empty();
    if (c.offsets >= 0) {
      const auto& offs = col.text_offsets();
      for (qint64 i = 0; i < m; ++i) c.offs.push_back(offs[static_cast<size_t>(i)] + c.text_at);
      c.text += col.text_bytes();
      c.text_at += static_cast<qint64>(col.text_bytes().size());
      if (c.text_at > c.text_size) throw changed();
    } else {
      const size_t at = c.fixed.size();
      c.fixed.insert(c.fixed.end(), col.raw_data(), col.raw_data() + m * c.width);
      if (nulls && c.valid >= 0)
        for (qint64 i = 0; i < m; ++i)
          if (!col.validity()[static_cast<size_t>(i)])
            std::memset(c.fixed.data() + at + static_cast<size_t>(i * c.width), 0, static_cast<size_t>(c.width));
    }
    if (c.valid < 0) return;
    if (nulls)
      c.validity.insert(c.validity.end(), col.validity().begin(), col.validity().end());
    else
      c.validity.resize(c.validity.size() + static_cast<size_t>(m), 1);
  }

  static void flush(Writer& w, ScanCol& c) {
    if (c.offsets >= 0) {
      w.put(c.offsets, c.offs.data(), static_cast<qint64>(c.offs.size()) * 8);
      w.put(c.data, c.text.data(), static_cast<qint64>(c.text.size()));
    } else {
      w.put(c.data, c.fixed.data(), static_cast<qint64>(c.fixed.size()));
    }
    if (c.valid >= 0) w.put(c.valid, c.validity.data(), static_cast<qint64>(c.validity.size()));
    clear(c);
  }

  static void clear(ScanCol& c) {
    c.fixed.clear();
    c.offs.clear();
    c.text.clear();
    c.validity.clear();
  }

  QString path_;
  const Plan& plan_;
  std::vector<ScanCol> cols_;
};

// The length of all texts of a DECIMAL(p,s) column `q` as the frame makes them ("-12.3400", "0.5"), counted
// without making them: a sign, the digits before the point (at least one), and the point with s digits. The
// digits before the point are counted by comparisons with 10, 100, ... in the column's own type, which costs far
// less than the engine's text of a decimal of more than 18 digits.
QString decimal_texts_length(const QString& q, const engine::DecimalType& t) {
  QStringList terms{QStringLiteral("count(%1) * %2").arg(q).arg(1 + (t.scale > 0 ? t.scale + 1 : 0)),
                    QStringLiteral("count_if(%1 < 0)").arg(q)};
  for (int k = 1; k < t.width - t.scale; ++k)
    terms << QStringLiteral("count_if(abs(%1) >= CAST('1%2' AS %3))").arg(q, QString(k, u'0'), t.sql());
  return QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" + ")));
}

// True (as SQL) where every value of the DECIMAL(p,s) column `q` has at most 18 digits, scale included.
QString decimal_fits_18(const QString& q, const engine::DecimalType& t) {
  // 10^(18 - s) in the column's type
  const QString bound = t.scale <= 18 ? QStringLiteral("1") + QString(18 - t.scale, u'0')
                                      : QStringLiteral("0.") + QString(t.scale - 19, u'0') + QStringLiteral("1");
  return QStringLiteral("coalesce(max(%1) < CAST('%2' AS %3) AND min(%1) > -CAST('%2' AS %3), true)")
      .arg(q, bound, t.sql());
}

// The file's layout for an engine-backed frame: one scan for what the header needs, nulls per column and the
// size of every text. Scaled, a decimal of more than 18 digits goes as 64-bit integers where its values fit them,
// else as 128-bit ones.
Plan engine_backed_plan(const DataFrame& f, const engine::TableHandle& table, engine::DbConnection& con,
                        Tvxf::Decimals decimals) {
  Plan p;
  p.n = f.row_count();
  std::vector<std::optional<engine::DecimalType>> types;
  QStringList exprs;
  for (int i = 0; i < f.column_count(); ++i) {
    const QString q = engine::quote_identifier(f.column_name(i));
    exprs << QStringLiteral("count(*) - count(%1) AS n%2").arg(q).arg(i);
    const int at = table.column_index(f.column_name(i));
    const auto decimal = at >= 0 && f.column_exact_decimal(i) && dtype_is_text(f.dtype(i))
                             ? engine::DecimalType::of(table.columns()[size_t(at)].decimal)
                             : std::nullopt;
    types.push_back(decimal);
    const bool scale = decimal && decimals == Tvxf::Decimals::SCALED;
    exprs << (scale     ? QStringLiteral("0 AS t%1").arg(i)
              : decimal ? QStringLiteral("%1 AS t%2").arg(decimal_texts_length(q, *decimal)).arg(i)
              : dtype_is_text(f.dtype(i))
                  ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS t%2").arg(q).arg(i)
                  : QStringLiteral("0 AS t%1").arg(i));
    exprs << (scale && decimal->width > 18 ? QStringLiteral("%1 AS f%2").arg(decimal_fits_18(q, *decimal)).arg(i)
                                           : QStringLiteral("%1 AS f%2").arg(scale ? "true" : "false").arg(i));
  }
  exprs << (table.text_labels()
                ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS lt").arg(engine::LABEL_COL)
                : QStringLiteral("0 AS lt"));
  engine::QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(exprs.join(u','), table.quoted_name()));
  const auto stats = engine::result_to_frame(r);
  // Decimals to scale whose values do not all fit 64 bits go as 128-bit integers.
  std::vector<qint64> text_bytes;
  for (int i = 0; i < f.column_count(); ++i) text_bytes.push_back(stats->iat(0, 3 * i + 1).toLongLong());
  p.index_kind = table.text_labels() ? QStringLiteral("text") : QStringLiteral("int64");
  for (int i = 0; i < f.column_count(); ++i) {
    ColPlan cp{f.column_name(i), f.dtype(i), f.column_tz(i), f.column_date_only(i), f.column_exact_decimal(i)};
    cp.validity = stats->iat(0, 3 * i).toLongLong() > 0;
    if (types[size_t(i)] && decimals == Tvxf::Decimals::SCALED) {
      cp.scaled = types[size_t(i)]->scale;
      cp.wide = !stats->iat(0, 3 * i + 2).toBool();
    } else
      plan_texts(cp, text_bytes[size_t(i)], p.n, decimals);
    add_column_buffers(p, cp);
    p.cols.push_back(cp);
  }
  if (p.index_kind == QLatin1String("int64")) {
    p.index_data = add_buffer(p, p.n * 8);
  } else {
    p.index_offsets = add_buffer(p, (p.n + 1) * 8);
    p.index_data = add_buffer(p, stats->iat(0, 3 * f.column_count()).toLongLong());
  }
  finish_plan(p);
  return p;
}

// Where each column of the scan (labels first, then the frame's columns) goes in the planned file; a column the
// engine holds in another width of the same kind is read through a converter. Throws on a type the plan cannot
// take. The labels' target comes last.
std::vector<ScanCol> scan_targets(const Plan& p, engine::QueryResult& rows, bool text_labels, const QString& path) {
  std::vector<ScanCol> cols;
  const duckdb_type label_type = rows.column_type(0);
  if (label_type != (text_labels ? DUCKDB_TYPE_VARCHAR : DUCKDB_TYPE_BIGINT))
    throw Error(QStringLiteral("Could not write %1: the row labels have an unexpected type").arg(path));
  ScanCol labels;
  labels.result_col = 0;
  labels.type = label_type;
  labels.width = direct_width(label_type);
  labels.data = p.index_data;
  labels.offsets = p.index_offsets;
  labels.text_size = p.index_offsets >= 0 ? p.sizes[static_cast<size_t>(p.index_data)] : 0;
  for (int i = 0; i < static_cast<int>(p.cols.size()); ++i) {
    const ColPlan& cp = p.cols[static_cast<size_t>(i)];
    ScanCol c;
    c.name = cp.name;
    c.result_col = i + 2;
    c.type = rows.column_type(i + 2);
    c.width = direct_width(c.type);
    if (c.type == DUCKDB_TYPE_DECIMAL && cp.decimal && dtype_is_text(cp.dtype)) {
      duckdb_logical_type lt = rows.column_logical_type(i + 2);
      c.decimal_scale = duckdb_decimal_scale(lt);
      c.decimal_internal = duckdb_decimal_internal_type(lt);
      duckdb_destroy_logical_type(&lt);
    }
    // End-marked texts and scaled integers are made only from an exact decimal's integers.
    if ((cp.ended || cp.scaled >= 0) && c.decimal_scale < 0)
      throw Error(QStringLiteral("Could not write %1: column '%2' has an unexpected type").arg(path, cp.name));
    if (cp.scaled >= 0 && cp.scaled != c.decimal_scale)
      throw Error(QStringLiteral("Could not write %1: the table changed while it was written").arg(path));
    c.scaled = cp.scaled >= 0;
    c.wide = cp.wide;
    if (c.wide && c.decimal_internal != DUCKDB_TYPE_HUGEINT)
      throw Error(QStringLiteral("Could not write %1: the table changed while it was written").arg(path));
    const bool direct =
        c.decimal_scale >= 0 || (dtype_is_text(cp.dtype) ? c.width < 0 : c.width == dtype_width(cp.dtype));
    if (!direct) {
      const DType read_as = engine::column_dtype(rows, i + 2);
      if (dtype_is_text(read_as) != dtype_is_text(cp.dtype) || dtype_width(read_as) != dtype_width(cp.dtype))
        throw Error(QStringLiteral("Could not write %1: column '%2' has an unexpected type").arg(path, cp.name));
      c.reader_col = i;
      c.width = dtype_width(cp.dtype);
    }
    c.data = cp.data;
    c.offsets = cp.offsets;
    c.valid = cp.valid;
    c.text_size = cp.text_bytes;
    c.ended = cp.ended;
    cols.push_back(std::move(c));
  }
  cols.push_back(std::move(labels));
  return cols;
}

}  // namespace

void write_engine_backed(const DataFrame& f, const QString& path, Tvxf::Decimals decimals) {
  auto table = f.table_handle();
  auto& con = engine::Engine::instance().thread_connection();
  const Plan p = engine_backed_plan(f, *table, con, decimals);
  // Every version stores its rows in position order, so a plain scan gives them in order; the positions are
  // checked as they come, and the rows sorted only when they do not.
  QStringList names;
  for (int i = 0; i < f.column_count(); ++i) names << engine::quote_identifier(f.column_name(i));
  const QString scan = QStringLiteral("SELECT %1, %2%3%4 FROM %5")
                           .arg(engine::LABEL_COL, engine::POS_COL, names.isEmpty() ? QString() : QStringLiteral(", "),
                                names.join(QStringLiteral(", ")), table->quoted_name());
  engine::QueryResult rows = con.query(scan, {}, true);
  ScanWriter writer(path, p, scan_targets(p, rows, table->text_labels(), path));
  if (writer.run(rows, false)) return;
  engine::QueryResult sorted = con.query(scan + QStringLiteral(" ORDER BY ") + engine::POS_COL, {}, true);
  writer.run(sorted, true);
}

}  // namespace tavrixcore::tvxf_layout
