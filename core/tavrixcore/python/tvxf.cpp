#include "tavrixcore/python/tvxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore {

namespace {

constexpr qint64 kBlockRows = 1 << 16;

qint64 align8(qint64 n) { return (n + 7) & ~qint64(7); }

// Where one column goes in the file.
struct ColPlan {
  QString name;
  DType dtype;
  QString tz;
  bool date_only = false;
  bool decimal = false;   // the texts of an exact decimal
  bool ended = false;     // texts each followed by a NUL
  qint64 text_bytes = 0;  // text columns: the data buffer's size
  bool validity = false;
  int data = -1, offsets = -1, valid = -1;  // buffer numbers
};

struct Plan {
  qint64 n = 0;
  QString index_kind;  // "range", "int64", "text"
  qint64 index_text_bytes = 0;
  int index_data = -1, index_offsets = -1;
  std::vector<ColPlan> cols;
  std::vector<qint64> sizes;    // buffer sizes
  std::vector<qint64> offsets;  // buffer file offsets
  QByteArray header;
};

int add_buffer(Plan& p, qint64 size) {
  p.sizes.push_back(size);
  return static_cast<int>(p.sizes.size()) - 1;
}

QJsonValue buf_ref(int i) { return i < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(i); }

void finish_plan(Plan& p) {
  // Buffer offsets follow the header, whose length depends on them: settle on a fixed point.
  qint64 base = 0;
  for (;;) {
    p.offsets.clear();
    qint64 at = base;
    QJsonArray bufs;
    for (qint64 size : p.sizes) {
      p.offsets.push_back(at);
      bufs.append(QJsonObject{{QStringLiteral("offset"), at}, {QStringLiteral("length"), size}});
      at = align8(at + size);
    }
    QJsonObject index{{QStringLiteral("kind"), p.index_kind}};
    if (p.index_kind == QLatin1String("int64")) index.insert(QStringLiteral("data"), p.index_data);
    if (p.index_kind == QLatin1String("text")) {
      index.insert(QStringLiteral("offsets"), p.index_offsets);
      index.insert(QStringLiteral("data"), p.index_data);
    }
    QJsonArray cols;
    for (const ColPlan& c : p.cols) {
      QJsonObject o{{QStringLiteral("name"), c.name},
                    {QStringLiteral("dtype"), dtype_name(c.dtype)},
                    {QStringLiteral("data"), buf_ref(c.data)},
                    {QStringLiteral("validity"), buf_ref(c.valid)}};
      if (c.offsets >= 0) o.insert(QStringLiteral("offsets"), c.offsets);
      if (c.dtype == DType::DATETIME) o.insert(QStringLiteral("tz"), c.tz);
      if (c.date_only) o.insert(QStringLiteral("date"), true);
      if (c.decimal) o.insert(QStringLiteral("decimal"), true);
      if (c.ended) o.insert(QStringLiteral("ended"), true);
      cols.append(o);
    }
    p.header = QJsonDocument(QJsonObject{{QStringLiteral("nrows"), p.n},
                                         {QStringLiteral("index"), index},
                                         {QStringLiteral("columns"), cols},
                                         {QStringLiteral("buffers"), bufs}})
                   .toJson(QJsonDocument::Compact);
    const qint64 start = align8(12 + p.header.size());
    if (start == base) return;
    base = start;
  }
}

void add_column_buffers(Plan& p, ColPlan& c) {
  if (dtype_is_text(c.dtype)) {
    c.offsets = add_buffer(p, (p.n + 1) * 8);
    c.data = add_buffer(p, c.text_bytes);
  } else {
    c.data = add_buffer(p, p.n * dtype_width(c.dtype));
  }
  if (c.validity) c.valid = add_buffer(p, p.n);
}

// A column's texts of `bytes` bytes in all, each followed by a NUL where exact decimals are written ended.
void plan_texts(ColPlan& c, qint64 bytes, qint64 n, Tvxf::Decimals decimals) {
  c.ended = c.decimal && dtype_is_text(c.dtype) && decimals == Tvxf::Decimals::ENDED;
  c.text_bytes = bytes + (c.ended ? n : 0);
}

// A text column's values, each followed by a NUL, appended to `bytes` with their offsets from `base` on.
void end_texts(const Column& c, qint64 base, std::vector<qint64>& offs, std::string& bytes) {
  const auto& from = c.text_offsets();
  const std::string& text = c.text_bytes();
  const qint64 n = c.size();
  // Grown by doubling: a block gathers many chunks' values.
  if (offs.capacity() < offs.size() + static_cast<size_t>(n))
    offs.reserve(std::max(offs.size() + static_cast<size_t>(n), 2 * offs.capacity()));
  if (bytes.capacity() < bytes.size() + text.size() + static_cast<size_t>(n))
    bytes.reserve(std::max(bytes.size() + text.size() + static_cast<size_t>(n), 2 * bytes.capacity()));
  for (qint64 r = 0; r < n; ++r) {
    offs.push_back(base + static_cast<qint64>(bytes.size()));
    const qint64 at = from[static_cast<size_t>(r)],
                 to = r + 1 < n ? from[static_cast<size_t>(r + 1)] : static_cast<qint64>(text.size());
    bytes.append(text, static_cast<size_t>(at), static_cast<size_t>(to - at));
    bytes.push_back('\0');
  }
}

class Writer {
 public:
  Writer(const QString& path, const Plan& plan) : file_(path), plan_(plan) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
      throw Error(QStringLiteral("Could not write %1: %2").arg(path, file_.errorString()));
    cursor_.assign(plan.sizes.size(), 0);
    text_base_.assign(plan.cols.size(), 0);
    QByteArray pre("TVXF", 4);
    const quint16 version = Tvxf::VERSION, flags = 0;
    const quint32 hlen = static_cast<quint32>(plan.header.size());
    pre.append(reinterpret_cast<const char*>(&version), 2);
    pre.append(reinterpret_cast<const char*>(&flags), 2);
    pre.append(reinterpret_cast<const char*>(&hlen), 4);
    pre += plan.header;
    const qint64 end = plan.offsets.empty() ? align8(pre.size()) : plan.offsets.front();
    pre.append(QByteArray(static_cast<int>(end - pre.size()), '\0'));
    put_raw(0, pre.constData(), pre.size());
  }

  void put(int buf, const void* data, qint64 size) {
    put_raw(plan_.offsets[static_cast<size_t>(buf)] + cursor_[static_cast<size_t>(buf)], data, size);
    cursor_[static_cast<size_t>(buf)] += size;
  }

  // One block of rows of a column (or of the labels) into its buffers.
  void put_column(const Column& c, int data, int offsets, int valid, qint64& text_base, bool ended = false) {
    const qint64 n = c.size();
    if (c.dtype() != DType::OBJECT && c.dtype() != DType::CATEGORY) {
      const qint64 w = dtype_width(c.dtype());
      if (c.validity().empty() || valid < 0) {
        put(data, c.raw_data(), n * w);
      } else {
        std::vector<uint8_t> copy(c.raw_data(), c.raw_data() + n * w);
        for (qint64 r = 0; r < n; ++r)
          if (!c.validity()[static_cast<size_t>(r)]) std::memset(copy.data() + r * w, 0, static_cast<size_t>(w));
        put(data, copy.data(), n * w);
      }
    } else if (ended) {
      std::vector<qint64> offs;
      std::string bytes;
      end_texts(c, text_base, offs, bytes);
      put(offsets, offs.data(), n * 8);
      put(data, bytes.data(), static_cast<qint64>(bytes.size()));
      text_base += static_cast<qint64>(bytes.size());
    } else {
      const auto& offs = c.text_offsets();
      std::vector<qint64> shifted(static_cast<size_t>(n));
      for (qint64 r = 0; r < n; ++r) shifted[static_cast<size_t>(r)] = offs[static_cast<size_t>(r)] + text_base;
      put(offsets, shifted.data(), n * 8);
      put(data, c.text_bytes().data(), static_cast<qint64>(c.text_bytes().size()));
      text_base += static_cast<qint64>(c.text_bytes().size());
    }
    if (valid >= 0) {
      if (c.validity().empty()) {
        const std::vector<uint8_t> ones(static_cast<size_t>(n), 1);
        put(valid, ones.data(), n);
      } else {
        put(valid, c.validity().data(), n);
      }
    }
  }

  void put_block(const std::vector<const Column*>& cols, const Column* labels) {
    for (size_t i = 0; i < plan_.cols.size(); ++i) {
      const ColPlan& p = plan_.cols[i];
      put_column(*cols[i], p.data, p.offsets, p.valid, text_base_[i], p.ended);
    }
    if (plan_.index_kind != QLatin1String("range") && labels)
      put_column(*labels, plan_.index_data, plan_.index_offsets, -1, index_text_base_);
  }

  // After put_block: the closing entry of every offsets buffer, then close().
  void finish() {
    for (size_t i = 0; i < plan_.cols.size(); ++i)
      if (plan_.cols[i].offsets >= 0) put(plan_.cols[i].offsets, &text_base_[i], 8);
    if (plan_.index_offsets >= 0) put(plan_.index_offsets, &index_text_base_, 8);
    close();
  }

  void close() {
    if (!plan_.sizes.empty()) {
      const qint64 end = align8(plan_.offsets.back() + plan_.sizes.back());
      if (file_.size() < end) file_.resize(end);
    }
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
      throw Error(QStringLiteral("Could not write %1: %2").arg(file_.fileName(), file_.errorString()));
    file_.close();
  }

 private:
  void put_raw(qint64 at, const void* data, qint64 size) {
    if (size == 0) return;
    if (!file_.seek(at) || file_.write(static_cast<const char*>(data), size) != size)
      throw Error(QStringLiteral("Could not write %1: %2").arg(file_.fileName(), file_.errorString()));
  }

  QFile file_;
  const Plan& plan_;
  std::vector<qint64> cursor_;
  std::vector<qint64> text_base_;
  qint64 index_text_base_ = 0;
};

// Labels of an in-memory frame as a column (nullptr for 0..n-1).
const Column* label_column(const DataFrame& f, Column& holder) {
  const RowIndex& ix = f.index();
  if (ix.kind() == RowIndex::Kind::RANGE) return nullptr;
  if (ix.labels()) return ix.labels();
  holder = Column(QString(), ix.is_text() ? DType::OBJECT : DType::INT64);
  for (qint64 r = 0; r < f.row_count(); ++r) holder.append_variant(ix.label(r));
  return &holder;
}

void write_in_memory(const DataFrame& f, const QString& path, Tvxf::Decimals decimals) {
  Plan p;
  p.n = f.row_count();
  Column holder;
  const Column* labels = label_column(f, holder);
  p.index_kind = !labels                            ? QStringLiteral("range")
                 : labels->dtype() == DType::OBJECT ? QStringLiteral("text")
                                                    : QStringLiteral("int64");
  std::vector<const Column*> cols;
  for (int i = 0; i < f.column_count(); ++i) {
    const Column& c = f.column(i);
    ColPlan cp{f.column_name(i), c.dtype(), c.tz(), c.date_only(), c.exact_decimal()};
    plan_texts(cp, static_cast<qint64>(c.text_bytes().size()), p.n, decimals);
    cp.validity = c.has_nulls();
    add_column_buffers(p, cp);
    p.cols.push_back(cp);
    cols.push_back(&c);
  }
  if (p.index_kind == QLatin1String("int64")) p.index_data = add_buffer(p, p.n * 8);
  if (p.index_kind == QLatin1String("text")) {
    p.index_offsets = add_buffer(p, (p.n + 1) * 8);
    p.index_data = add_buffer(p, static_cast<qint64>(labels->text_bytes().size()));
  }
  finish_plan(p);
  Writer w(path, p);
  w.put_block(cols, labels);
  w.finish();
}

// ---- engine-backed frames: one scan of the table, its vectors copied into the file's buffers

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
  int width = 0;        // direct_width of the type, or the file width when the ChunkReader converts it
  int reader_col = -1;  // converted by the ChunkReader: its column number
  QString name;
  int data = -1, offsets = -1, valid = -1;  // buffer numbers
  qint64 text_size = 0;                     // text: the planned data length
  bool ended = false;                       // text: each value followed by a NUL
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
        if (c.reader_col >= 0)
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
        if (c.ended) {
          c.text.push_back('\0');
          ++c.text_at;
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
    if (c.valid < 0) return;
    const size_t at = c.validity.size();
    c.validity.resize(at + static_cast<size_t>(m), 1);
    if (mask)
      for (qint64 i = 0; i < m; ++i) c.validity[at + static_cast<size_t>(i)] = row_valid(mask, i) ? 1 : 0;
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
    if (c.offsets >= 0 && c.ended) {
      const size_t before = c.text.size();
      end_texts(col, c.text_at - static_cast<qint64>(before), c.offs, c.text);
      c.text_at += static_cast<qint64>(c.text.size() - before);
      if (c.text_at > c.text_size) throw changed();
    } else if (c.offsets >= 0) {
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

// The length of all texts of a DECIMAL(p,s) column `q` as the frame makes them. The engine makes the text of a
// decimal of more than 18 digits slowly, of one of at most 18 quickly: values that fit 18 digits are measured in
// that type. Where p = s the engine leaves out the 0 before the point (".5") that the frame writes.
QString decimal_texts_length(const QString& q, const engine::DecimalType& t) {
  QString len = QStringLiteral("strlen(CAST(%1 AS VARCHAR))").arg(q);
  if (t.width > 18 && t.scale < 18)
    len = QStringLiteral(
              "CASE WHEN abs(%1) < CAST('1%2' AS %3) THEN strlen(CAST(CAST(%1 AS DECIMAL(18,%4)) AS VARCHAR)) ELSE "
              "%5 END")
              .arg(q, QString(18 - t.scale, u'0'), t.sql())
              .arg(t.scale)
              .arg(len);
  if (t.width == t.scale) len += QStringLiteral(" + 1");
  return QStringLiteral("coalesce(sum(%1), 0)").arg(len);
}

// The file's layout for an engine-backed frame: one scan for what the header needs, nulls per column and the
// size of every text.
Plan engine_backed_plan(const DataFrame& f, const engine::TableHandle& table, engine::DbConnection& con,
                        Tvxf::Decimals decimals) {
  Plan p;
  p.n = f.row_count();
  QStringList exprs;
  for (int i = 0; i < f.column_count(); ++i) {
    const QString q = engine::quote_identifier(f.column_name(i));
    exprs << QStringLiteral("count(*) - count(%1) AS n%2").arg(q).arg(i);
    const int at = table.column_index(f.column_name(i));
    const auto decimal = at >= 0 && f.column_exact_decimal(i)
                             ? engine::DecimalType::of(table.columns()[size_t(at)].decimal)
                             : std::nullopt;
    exprs << (decimal ? QStringLiteral("%1 AS t%2").arg(decimal_texts_length(q, *decimal)).arg(i)
              : dtype_is_text(f.dtype(i))
                  ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS t%2").arg(q).arg(i)
                  : QStringLiteral("0 AS t%1").arg(i));
  }
  exprs << (table.text_labels()
                ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS lt").arg(engine::LABEL_COL)
                : QStringLiteral("0 AS lt"));
  engine::QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(exprs.join(u','), table.quoted_name()));
  const auto stats = engine::result_to_frame(r);
  p.index_kind = table.text_labels() ? QStringLiteral("text") : QStringLiteral("int64");
  for (int i = 0; i < f.column_count(); ++i) {
    ColPlan cp{f.column_name(i), f.dtype(i), f.column_tz(i), f.column_date_only(i), f.column_exact_decimal(i)};
    cp.validity = stats->iat(0, 2 * i).toLongLong() > 0;
    plan_texts(cp, stats->iat(0, 2 * i + 1).toLongLong(), p.n, decimals);
    add_column_buffers(p, cp);
    p.cols.push_back(cp);
  }
  if (p.index_kind == QLatin1String("int64")) {
    p.index_data = add_buffer(p, p.n * 8);
  } else {
    p.index_offsets = add_buffer(p, (p.n + 1) * 8);
    p.index_data = add_buffer(p, stats->iat(0, 2 * f.column_count()).toLongLong());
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
    const bool direct = dtype_is_text(cp.dtype) ? c.width < 0 : c.width == dtype_width(cp.dtype);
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

// ---- reading

// Buffers are read from the file straight into the columns' storage.
struct Reader {
  QFile file;
  qint64 size = 0;
  QJsonArray bufs;
  QString path;
  qint64 n = 0;

  InvalidInputError bad(const QString& why) const {
    return InvalidInputError(QStringLiteral("%1 is not a valid frame file: %2").arg(path, why));
  }

  // Texts each followed by a NUL, the NULs taken out.
  void drop_ends(std::vector<qint64>& offs, std::string& bytes) const {
    qint64 kept = 0;
    for (qint64 r = 0; r < n; ++r) {
      const qint64 at = offs[static_cast<size_t>(r)], to = offs[static_cast<size_t>(r + 1)];
      if (at < 0 || to <= at || to > static_cast<qint64>(bytes.size()) || bytes[static_cast<size_t>(to - 1)] != '\0')
        throw bad(QStringLiteral("a text without its end mark"));
      offs[static_cast<size_t>(r)] = kept;
      std::memmove(bytes.data() + kept, bytes.data() + at, static_cast<size_t>(to - 1 - at));
      kept += to - 1 - at;
    }
    offs[static_cast<size_t>(n)] = kept;
    bytes.resize(static_cast<size_t>(kept));
  }

  void read_at(qint64 at, void* out, qint64 len) {
    if (len == 0) return;
    if (!file.seek(at) || file.read(static_cast<char*>(out), len) != len)
      throw InvalidInputError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
  }

  // Offset and length of a buffer, checked against the file (and against the expected length unless -1).
  std::pair<qint64, qint64> span(const QJsonValue& ref, qint64 expected) const {
    if (!ref.isDouble()) throw bad(QStringLiteral("missing buffer"));
    const int i = ref.toInt(-1);
    if (i < 0 || i >= bufs.size()) throw bad(QStringLiteral("buffer %1 out of range").arg(i));
    const QJsonObject b = bufs[i].toObject();
    const qint64 off = b.value(QStringLiteral("offset")).toInteger(-1);
    const qint64 len = b.value(QStringLiteral("length")).toInteger(-1);
    if (off < 0 || len < 0 || off + len > size) throw bad(QStringLiteral("buffer %1 outside the file").arg(i));
    if (expected >= 0 && len != expected) throw bad(QStringLiteral("buffer %1 has the wrong size").arg(i));
    return {off, len};
  }

  template <class T>
  std::vector<T> vec(const QJsonValue& ref, qint64 count) {
    auto [off, len] = span(ref, count * static_cast<qint64>(sizeof(T)));
    std::vector<T> out(static_cast<size_t>(count));
    read_at(off, out.data(), len);
    return out;
  }

  Column column(const QJsonObject& c, const QString& name, DType dt, const QString& tz) {
    std::vector<uint8_t> valid;
    if (!c.value(QStringLiteral("validity")).isNull() && !c.value(QStringLiteral("validity")).isUndefined())
      valid = vec<uint8_t>(c.value(QStringLiteral("validity")), n);
    if (dtype_is_text(dt)) {
      auto offs = vec<qint64>(c.value(QStringLiteral("offsets")), n + 1);
      auto [off, len] = span(c.value(QStringLiteral("data")), -1);
      std::string bytes(static_cast<size_t>(len), '\0');
      read_at(off, bytes.data(), len);
      if (c.value(QStringLiteral("ended")).toBool()) drop_ends(offs, bytes);
      return Column::from_storage(name, dt, tz, n, {}, std::move(offs), std::move(bytes), std::move(valid));
    }
    auto data = vec<uint8_t>(c.value(QStringLiteral("data")), n * dtype_width(dt));
    return Column::from_storage(name, dt, tz, n, std::move(data), {}, {}, std::move(valid));
  }
};

}  // namespace

void Tvxf::write(const DataFrame& frame, const QString& path, Decimals decimals) {
  if (frame.is_engine_backed())
    write_engine_backed(frame, path, decimals);
  else
    write_in_memory(frame, path, decimals);
}

namespace {

// Every value present is a midnight (nanoseconds since the epoch).
bool all_midnights(const Column& c) {
  constexpr qint64 DAY_NS = 86400LL * 1000 * 1000 * 1000;
  for (qint64 i = 0; i < c.size(); ++i)
    if (!c.is_null(i) && c.int_at(i) % DAY_NS != 0) return false;
  return true;
}

}  // namespace

std::shared_ptr<const DataFrame> Tvxf::read(const QString& path, const QSet<QString>& date_columns) {
  Reader rd;
  rd.path = path;
  rd.file.setFileName(path);
  if (!rd.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw InvalidInputError(QStringLiteral("Could not read %1: %2").arg(path, rd.file.errorString()));
  rd.size = rd.file.size();
  QByteArray pre(12, '\0');
  if (rd.size < 12 || rd.file.read(pre.data(), 12) != 12 || !pre.startsWith("TVXF"))
    throw rd.bad(QStringLiteral("no TVXF mark"));
  // Little-endian fields read byte by byte.
  auto byte = [&](int i) { return static_cast<quint32>(static_cast<uchar>(pre.at(i))); };
  const quint16 version = static_cast<quint16>(byte(4) | byte(5) << 8);
  const quint32 hlen = byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24;
  if (version != VERSION) throw rd.bad(QStringLiteral("version %1 is not supported").arg(version));
  if (12 + static_cast<qint64>(hlen) > rd.size) throw rd.bad(QStringLiteral("header outside the file"));
  QByteArray header(static_cast<qsizetype>(hlen), '\0');
  rd.read_at(12, header.data(), hlen);
  QJsonParseError err;
  const QJsonObject head = QJsonDocument::fromJson(header, &err).object();
  if (err.error != QJsonParseError::NoError) throw rd.bad(err.errorString());
  rd.bufs = head.value(QStringLiteral("buffers")).toArray();
  rd.n = head.value(QStringLiteral("nrows")).toInteger(-1);
  if (rd.n < 0) throw rd.bad(QStringLiteral("no row count"));

  std::vector<Column> cols;
  QSet<QString> seen;
  for (const QJsonValue& v : head.value(QStringLiteral("columns")).toArray()) {
    const QJsonObject c = v.toObject();
    const QString name = c.value(QStringLiteral("name")).toString();
    if (seen.contains(name))
      throw InvalidInputError(QStringLiteral("Duplicate column name '%1' in the result").arg(name));
    seen.insert(name);
    QString tz = c.value(QStringLiteral("tz")).toString();
    const DType dt = dtype_from_name(c.value(QStringLiteral("dtype")).toString());
    if (dt != DType::DATETIME) tz.clear();
    cols.push_back(rd.column(c, name, dt, tz));
    const bool date =
        c.value(QStringLiteral("date")).toBool() ||
        (dt == DType::DATETIME && tz.isEmpty() && date_columns.contains(name) && all_midnights(cols.back()));
    cols.back().set_date_only(date);
    cols.back().set_exact_decimal(c.value(QStringLiteral("decimal")).toBool());
  }
  const QJsonObject ix = head.value(QStringLiteral("index")).toObject();
  const QString kind = ix.value(QStringLiteral("kind")).toString();
  RowIndex index;
  if (kind == QLatin1String("range"))
    index = RowIndex::range(rd.n);
  else if (kind == QLatin1String("int64"))
    index = RowIndex::stored(rd.column(ix, QString(), DType::INT64, {}));
  else if (kind == QLatin1String("text"))
    index = RowIndex::stored(rd.column(ix, QString(), DType::OBJECT, {}));
  else
    throw rd.bad(QStringLiteral("unknown index kind '%1'").arg(kind));
  return DataFrame::from_columns(std::move(cols), std::move(index));
}

}  // namespace tavrixcore
