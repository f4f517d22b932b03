#include "tavrixcore/engine/exporter.h"

#include <fcntl.h>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/json_text.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/typed_text.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/number_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

// True when s is a JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?
bool is_json_number(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  const size_t at = i;
  const size_t whole = digits();
  if (whole == 0 || (whole > 1 && s[at] == '0')) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// An exact decimal as a JSON number of all its digits (a reader takes it for a number, as it was), its text where
// it is no number.
void json_decimal(std::string& out, std::string_view digits) {
  if (is_json_number(digits)) {
    out += digits;
    return;
  }
  const std::string plain = NumberText::plain(digits);
  if (!plain.empty() && is_json_number(plain)) {
    out += plain;
    return;
  }
  put_json_string(out, digits);
}

// The JSON form of a cell of any column type.
void json_cell(std::string& out, const Column& c, qint64 r) {
  if (!c.is_valid(r)) {
    out += "null";
    return;
  }
  const DType t = c.dtype();
  if (c.exact_decimal()) return json_decimal(out, c.text_view(r));
  if (dtype_is_text(t)) return put_json_string(out, c.text_view(r));
  if (t == DType::BOOL) {
    out += c.int_at(r) ? "true" : "false";
    return;
  }
  if (dtype_is_float(t)) {
    const double d = c.double_at(r);
    // JSON has neither NaN nor infinities: written as their text so the value is kept, apart from a missing one.
    if (!std::isfinite(d)) return put_json_string(out, float_text(d).toStdString());
    out += float_text(d).toStdString();
    return;
  }
  if (t == DType::DATETIME && c.date_only()) return put_json_string(out, c.text(r).toStdString());
  if (t == DType::DATETIME) {
    // A zoned value is an instant: written in UTC with its offset, so no reader takes it for local time.
    QString s = Timestamp{c.int_at(r), c.tz().isEmpty() ? QString() : QStringLiteral("UTC")}.to_string();
    s[10] = QLatin1Char('T');
    return put_json_string(out, s.toStdString());
  }
  if (t == DType::TIMEDELTA) return put_json_string(out, c.text(r).toStdString());
  out += c.text(r).toStdString();
}

bool needs_csv_quotes(std::string_view s) {
  for (const char c : s)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') return true;
  return false;
}

void csv_text(std::string& out, std::string_view s) {
  if (!needs_csv_quotes(s)) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// True when QString::fromUtf8 gives the same bytes back: valid UTF-8 with no leading byte order mark.
bool utf8_round_trips(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  if (s.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
  while (p < e) {
    const unsigned char c = *p;
    if (c < 0x80) {
      // Plain ASCII eight bytes at a time.
      uint64_t w = 0;
      while (e - p >= 8 && (std::memcpy(&w, p, 8), (w & 0x8080808080808080ULL) == 0)) p += 8;
      if (p < e && *p < 0x80) ++p;
      continue;
    }
    int n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (e - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

// How a column's cells are written; OTHER takes the general value-text path. Timestamps: naive, in UTC,
// in another zone (its text carries no offset, its JSON form is written in UTC).
enum class Kind { INT, UINT64, FLOAT, BOOL, TEXT, DECIMAL, STAMP, STAMP_UTC, STAMP_ZONED, DATE, OTHER };

Kind kind_of(const Column& c, bool date) {
  const DType t = c.dtype();
  if (t == DType::DATETIME) {
    if (date) return Kind::DATE;
    if (c.tz().isEmpty()) return Kind::STAMP;
    return c.tz() == QLatin1String("UTC") ? Kind::STAMP_UTC : Kind::STAMP_ZONED;
  }
  if (t == DType::UINT64) return Kind::UINT64;
  if (dtype_is_integer(t)) return Kind::INT;
  if (dtype_is_float(t)) return Kind::FLOAT;
  if (t == DType::BOOL) return Kind::BOOL;
  if (c.exact_decimal()) return Kind::DECIMAL;
  if (dtype_is_text(t)) return Kind::TEXT;
  return Kind::OTHER;
}

void append_chars(std::string& out, const char* buf, int n) { out.append(buf, static_cast<size_t>(n)); }

// Cell reads without a call per cell where the column's layout allows it. A float's NaN is a value.
bool cell_missing(const Column& c, Kind, qint64 r) { return !c.is_valid(r); }

qint64 cell_int(const Column& c, qint64 r) {
  const DType t = c.dtype();
  if (t != DType::INT64 && t != DType::DATETIME && t != DType::TIMEDELTA) return c.int_at(r);
  qint64 v;
  std::memcpy(&v, c.raw_data() + static_cast<size_t>(r) * sizeof v, sizeof v);
  return v;
}

std::string_view cell_text(const Column& c, qint64 r) {
  const qint64* o = c.text_offsets().data() + r;
  return {c.text_bytes().data() + o[0], static_cast<size_t>(o[1] - o[0])};
}

void csv_cell(std::string& out, const Column& c, Kind k, qint64 r) {
  if (cell_missing(c, k, r)) return;
  char buf[48];
  switch (k) {
    case Kind::INT:
      return append_chars(out, buf, static_cast<int>(std::to_chars(buf, buf + 24, cell_int(c, r)).ptr - buf));
    case Kind::UINT64:
      return append_chars(out, buf,
                          static_cast<int>(std::to_chars(buf, buf + 24, static_cast<quint64>(c.int_at(r))).ptr - buf));
    case Kind::FLOAT:
      return append_chars(out, buf, float_text_to(buf, c.double_at(r)));
    case Kind::BOOL:
      out += c.int_at(r) ? "True" : "False";
      return;
    case Kind::TEXT:
    case Kind::DECIMAL: {
      const std::string_view v = cell_text(c, r);
      if (utf8_round_trips(v)) return csv_text(out, v);
      return csv_text(out, QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())).toStdString());
    }
    case Kind::STAMP:
    case Kind::STAMP_UTC:
    case Kind::STAMP_ZONED:
      return append_chars(out, buf, Timestamp::text_to(buf, cell_int(c, r), k == Kind::STAMP_UTC));
    case Kind::DATE:
      Timestamp::text_to(buf, cell_int(c, r), false);
      return append_chars(out, buf, 10);
    case Kind::OTHER:
      return csv_text(out, c.text(r).toStdString());
  }
}

void json_fast_cell(std::string& out, const Column& c, Kind k, qint64 r) {
  char buf[48];
  if (cell_missing(c, k, r)) {
    out += "null";
    return;
  }
  switch (k) {
    case Kind::INT:
    case Kind::UINT64:
      return csv_cell(out, c, k, r);
    case Kind::FLOAT: {
      const double d = c.double_at(r);
      if (!std::isfinite(d)) return put_json_string(out, std::string_view(buf, size_t(float_text_to(buf, d))));
      return append_chars(out, buf, float_text_to(buf, d));
    }
    case Kind::BOOL:
      out += c.int_at(r) ? "true" : "false";
      return;
    case Kind::TEXT:
      return put_json_string(out, cell_text(c, r));
    case Kind::DECIMAL:
      return json_decimal(out, cell_text(c, r));
    case Kind::STAMP:
    case Kind::STAMP_UTC:
    case Kind::STAMP_ZONED: {
      const int n = Timestamp::text_to(buf, cell_int(c, r), k != Kind::STAMP);
      buf[10] = 'T';
      return put_json_string(out, std::string_view(buf, static_cast<size_t>(n)));
    }
    case Kind::DATE:
      Timestamp::text_to(buf, cell_int(c, r), false);
      return put_json_string(out, std::string_view(buf, 10));
    case Kind::OTHER:
      return json_cell(out, c, r);
  }
}

// Rows [start, start + count) of some columns; frame_row is the frame's row number of the first.
struct Batch {
  std::vector<Column> owned;
  std::vector<const Column*> cols;
  qint64 start = 0;
  qint64 count = 0;
  qint64 frame_row = 0;
};

constexpr qint64 BATCH_ROWS = 16384;
constexpr unsigned MAX_IN_FLIGHT = 16;

// Runs the text tasks on worker threads, a few at a time, and writes their texts in order. `next` gives the
// next task, or nullopt at the end.
template <class Next>
void write_tasks(QSaveFile& file, const QString& path, Next next) {
  // Each task holds a batch and its text: sixteen batches of this size keep the memory near the engine's own
  // export's.
  const int in_flight = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2U, MAX_IN_FLIGHT));
  std::deque<std::future<std::string>> pending;
  auto write_front = [&] {
    std::string text;
    try {
      text = pending.front().get();
    } catch (const Error& e) {
      // A failed read names the file first.
      throw Error(SafeWrite::failure(path, e.message()));
    }
    pending.pop_front();
    const qint64 at = file.pos();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush())
      throw Error(SafeWrite::failure(path, file.errorString()));
    // The disk starts on these bytes now, so the sync before the rename has little left to wait for.
    ::sync_file_range(file.handle(), at, static_cast<off_t>(text.size()), SYNC_FILE_RANGE_WRITE);
  };
  while (std::optional<std::function<std::string()>> task = next()) {
    pending.push_back(std::async(std::launch::async, std::move(*task)));
    if (static_cast<int>(pending.size()) >= in_flight) write_front();
  }
  while (!pending.empty()) write_front();
}

using Format = std::function<std::string(const Batch&, const std::vector<Kind>&)>;

// Writes the frame's rows batch by batch. An engine-backed frame's batches are ranges of row positions, each
// read by its task on a connection of its own; an in-memory frame's columns are read in place.
void write_rows(QSaveFile& file, const QString& path, const DataFrame& frame, const Format& format) {
  auto kinds = std::make_shared<std::vector<Kind>>();
  qint64 next = 0;
  const qint64 n = frame.row_count();
  if (!frame.is_engine_backed() || frame.column_count() == 0) {
    std::vector<const Column*> cols;
    for (int c = 0; c < frame.column_count(); ++c) {
      cols.push_back(&frame.column(c));
      kinds->push_back(kind_of(frame.column(c), false));
    }
    write_tasks(file, path, [&]() -> std::optional<std::function<std::string()>> {
      if (next >= n) return std::nullopt;
      auto b = std::make_shared<Batch>();
      b->cols = cols;
      b->start = b->frame_row = next;
      b->count = std::min(BATCH_ROWS, n - next);
      next += b->count;
      return [b, kinds, &format] { return format(*b, *kinds); };
    });
    return;
  }
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, frame);
  QStringList names;
  for (const auto& name : frame.columns()) names << quote_identifier(name);
  const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 < ? ORDER BY %3")
                          .arg(names.join(QStringLiteral(", ")), table->quoted_name(), POS_COL);
  try {
    QueryResult probe = con.query(sql, {qint64(0), qint64(0)});
    ChunkReader reader(probe);
    for (int c = 0; c < probe.column_count(); ++c)
      kinds->push_back(kind_of(reader.columns()[static_cast<size_t>(c)], probe.column_type(c) == DUCKDB_TYPE_DATE));
  } catch (const Error& e) {
    throw Error(SafeWrite::failure(path, e.message()));
  }
  write_tasks(file, path, [&]() -> std::optional<std::function<std::string()>> {
    if (next >= n) return std::nullopt;
    const qint64 start = next;
    const qint64 count = std::min(BATCH_ROWS, n - next);
    next += count;
    return [sql, start, count, table, kinds, &format] {
      auto own = Engine::instance().connect();
      QueryResult r = own->query(sql, {start, start + count}, true);
      ChunkReader reader(r);
      reader.reserve(count);
      Batch b;
      while (Chunk chunk = r.fetch_chunk()) {
        reader.append_chunk(chunk);
        b.count += chunk.size();
      }
      b.owned = std::move(reader.columns());
      for (const auto& c : b.owned) b.cols.push_back(&c);
      b.frame_row = start;
      return format(b, *kinds);
    };
  });
}

// How the engine's own CSV writer gets a column's cells to the text csv_cell writes: the column as it is, or
// `form`. `outside`, an aggregate, finds values beyond the range checked here, which leave the column to this
// exporter ("" when no value can be).
struct EngineCsvColumn {
  enum class Rewrite { NEVER, ALWAYS, WHERE_NEEDED };
  Rewrite rewrite = Rewrite::NEVER;
  QString form;
  QString needs;  // WHERE_NEEDED: an aggregate, true when some value needs `form`
  QString outside;
};

std::optional<EngineCsvColumn> engine_csv_column(const QString& q, duckdb_type type) {
  // Timestamps of whole seconds are the cast's form; fractions as six digits, or nine below a microsecond.
  auto stamp = [&q](const QString& epoch, const QString& per_second, const QString& fraction) {
    return EngineCsvColumn{
        EngineCsvColumn::Rewrite::WHERE_NEEDED,
        QStringLiteral("CASE WHEN %2(%1) % %3 = 0 THEN CAST(%1 AS VARCHAR) %4 END").arg(q, epoch, per_second, fraction),
        QStringLiteral("bool_or(%2(%1) % %3 <> 0)").arg(q, epoch, per_second), QString()};
  };
  switch (type) {
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_INTEGER:
    case DUCKDB_TYPE_SMALLINT:
    case DUCKDB_TYPE_TINYINT:
    case DUCKDB_TYPE_UBIGINT:
    case DUCKDB_TYPE_UINTEGER:
    case DUCKDB_TYPE_USMALLINT:
    case DUCKDB_TYPE_UTINYINT:
      return EngineCsvColumn{};
    case DUCKDB_TYPE_DOUBLE:  // the engine's shortest form is the one written here, "nan", "inf" and "-inf" too
      return EngineCsvColumn{};
    case DUCKDB_TYPE_BOOLEAN:
      return EngineCsvColumn{EngineCsvColumn::Rewrite::ALWAYS,
                             QStringLiteral("CASE WHEN %1 THEN 'True' WHEN NOT %1 THEN 'False' END").arg(q),
                             {},
                             {}};
    case DUCKDB_TYPE_VARCHAR:
      // Empty text is written as nothing, and a leading byte order mark is dropped, as csv_cell does.
      return EngineCsvColumn{
          EngineCsvColumn::Rewrite::WHERE_NEEDED,
          QStringLiteral("nullif(CASE WHEN prefix(%1, chr(65279)) THEN substr(%1, 2) ELSE %1 END, '')").arg(q),
          QStringLiteral("bool_or(%1 = '' OR prefix(%1, chr(65279)))").arg(q),
          {}};
    case DUCKDB_TYPE_DATE:
      return EngineCsvColumn{EngineCsvColumn::Rewrite::NEVER,
                             {},
                             {},
                             QStringLiteral("bool_or(%1 < DATE '1678-01-01' OR %1 >= DATE '2262-01-01')").arg(q)};
    case DUCKDB_TYPE_TIMESTAMP: {
      EngineCsvColumn c = stamp(QStringLiteral("epoch_us"), QStringLiteral("1000000"),
                                QStringLiteral("ELSE strftime(%1, '%Y-%m-%d %H:%M:%S.%f')").arg(q));
      c.outside = QStringLiteral("bool_or(%1 < TIMESTAMP '1678-01-01' OR %1 >= TIMESTAMP '2262-01-01')").arg(q);
      return c;
    }
    case DUCKDB_TYPE_TIMESTAMP_NS:
      return stamp(QStringLiteral("epoch_ns"), QStringLiteral("1000000000"),
                   QStringLiteral("WHEN epoch_ns(%1) % 1000 = 0 THEN strftime(%1, '%Y-%m-%d %H:%M:%S.%f') "
                                  "ELSE strftime(%1, '%Y-%m-%d %H:%M:%S.%n')")
                       .arg(q));
    default:
      return std::nullopt;
  }
}

}  // namespace

bool Exporter::write_csv_with_engine(const DataFrame& frame, const QString& path) {
  if (!frame.is_engine_backed() || frame.column_count() == 0) return false;
  SafeWrite::check_destination(path);
  for (const QString& name : frame.columns()) {
    // A name the engine's header would quote otherwise is written here.
    const std::string n = name.toStdString();
    if (n.empty() || needs_csv_quotes(n)) return false;
  }
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, frame);
  QStringList names, select;
  for (const auto& name : frame.columns()) names << quote_identifier(name);
  std::vector<EngineCsvColumn> cols;
  {
    StatementColumns probe =
        con.columns_of(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table->quoted_name()));
    for (int c = 0; c < probe.column_count(); ++c) {
      std::optional<EngineCsvColumn> col = engine_csv_column(names[c], probe.column_type(c));
      if (!col) return false;
      cols.push_back(std::move(*col));
    }
  }
  // One scan finds the columns whose values all come out right as they are, and values beyond the range.
  QStringList checks;
  std::vector<std::pair<int, int>> at;  // per column: its `needs` and `outside` among the checks, or -1
  for (const auto& c : cols) {
    auto add = [&checks](const QString& agg) {
      if (agg.isEmpty()) return -1;
      checks << QStringLiteral("coalesce(%1, false)").arg(agg);
      return static_cast<int>(checks.size()) - 1;
    };
    const int needs = c.rewrite == EngineCsvColumn::Rewrite::WHERE_NEEDED ? add(c.needs) : -1;
    at.emplace_back(needs, add(c.outside));
  }
  QList<bool> found;
  if (!checks.isEmpty()) {
    QueryResult r =
        con.query(QStringLiteral("SELECT %1 FROM %2").arg(checks.join(QStringLiteral(", ")), table->quoted_name()));
    auto f = result_to_frame(r);
    for (int i = 0; i < f->column_count(); ++i) found << f->iat(0, i).toBool();
  }
  for (size_t c = 0; c < cols.size(); ++c) {
    const auto [needs_at, outside_at] = at[c];
    if (outside_at >= 0 && found.value(outside_at)) return false;
    const bool rewrite = cols[c].rewrite == EngineCsvColumn::Rewrite::ALWAYS ||
                         (cols[c].rewrite == EngineCsvColumn::Rewrite::WHERE_NEEDED && found.value(needs_at));
    select << (rewrite ? QStringLiteral("%1 AS %2").arg(cols[c].form, names[c]) : names[c]);
  }
  const QString order = table->scans_in_position_order() ? QString() : QStringLiteral(" ORDER BY %1").arg(POS_COL);
  const QString tmp = SafeWrite::temp_path(path);
  const WriteJournal::Entry journal(tmp, path);
  try {
    SafeWrite::EarlyWriteback early(tmp);
    con.execute(QStringLiteral("COPY (SELECT %1 FROM %2%3) TO %4 (FORMAT csv, HEADER, DELIMITER ',', QUOTE '\"', "
                               "ESCAPE '\"', USE_TMP_FILE false)")
                    .arg(select.join(QStringLiteral(", ")), table->quoted_name(), order, quote_literal(tmp)));
  } catch (const Error&) {
    QFile::remove(tmp);
    return false;
  }
  SafeWrite::commit(tmp, path);
  return true;
}

void Exporter::write_csv(const DataFrame& frame, const QString& path) {
  SafeWrite::check_destination(path);
  // The batched writer formats on every core and starts the disk on each batch: below this many cells it
  // finishes first (1,000,000 x 8 in 0.18-0.22 s against the engine's 0.26-0.29 s); above, the engine's
  // writer does (5,000,000 x 8 in 0.79-0.93 s against 0.92-1.0 s).
  constexpr qint64 ENGINE_CSV_CELLS = 20000000;
  if (frame.row_count() * frame.column_count() >= ENGINE_CSV_CELLS && write_csv_with_engine(frame, path)) return;
  // QSaveFile keeps an existing file's permissions.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Error(SafeWrite::failure(path, file.errorString()));
  std::string head;
  for (int c = 0; c < frame.column_count(); ++c) {
    if (c) head += ',';
    csv_text(head, frame.columns()[c].toStdString());
  }
  head += '\n';
  if (file.write(head.data(), static_cast<qint64>(head.size())) != static_cast<qint64>(head.size()))
    throw Error(SafeWrite::failure(path, file.errorString()));
  write_rows(file, path, frame, [](const Batch& b, const std::vector<Kind>& kinds) {
    std::string out;
    out.reserve(static_cast<size_t>(b.count * static_cast<qint64>(b.cols.size()) * 10));
    for (qint64 r = b.start; r < b.start + b.count; ++r) {
      for (size_t c = 0; c < b.cols.size(); ++c) {
        if (c) out += ',';
        csv_cell(out, *b.cols[c], kinds[c], r);
      }
      out += '\n';
    }
    return out;
  });
  if (!file.commit()) throw Error(SafeWrite::failure(path, file.errorString()));
}

namespace {

// The rows as JSON objects: in an array, or one a line (`lines`, as JSON lines files hold them).
void write_json_records(const DataFrame& frame, const QString& path, bool lines) {
  SafeWrite::check_destination(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Error(SafeWrite::failure(path, file.errorString()));
  auto keys = std::make_shared<std::vector<std::string>>();
  for (const auto& n : frame.columns()) {
    std::string k;
    put_json_string(k, n.toStdString());
    keys->push_back(k + ": ");
  }
  if (!lines && file.write("[", 1) != 1) throw Error(SafeWrite::failure(path, file.errorString()));
  write_rows(file, path, frame, [keys, lines](const Batch& b, const std::vector<Kind>& kinds) {
    std::string out;
    out.reserve(static_cast<size_t>(b.count * static_cast<qint64>(b.cols.size()) * 20));
    for (qint64 r = b.start; r < b.start + b.count; ++r) {
      out += lines ? "{" : (b.frame_row + (r - b.start) == 0) ? "\n{" : ",\n{";
      for (size_t c = 0; c < b.cols.size(); ++c) {
        if (c) out += ", ";
        out += (*keys)[c];
        json_fast_cell(out, *b.cols[c], kinds[c], r);
      }
      out += lines ? "}\n" : "}";
    }
    return out;
  });
  const QByteArray tail = lines ? "" : frame.row_count() ? "\n]\n" : "]\n";
  if (file.write(tail) != tail.size() || !file.commit()) throw Error(SafeWrite::failure(path, file.errorString()));
}

}  // namespace

void Exporter::write_json(const DataFrame& frame, const QString& path) { write_json_records(frame, path, false); }

void Exporter::write_json_lines(const DataFrame& frame, const QString& path) { write_json_records(frame, path, true); }

bool Exporter::json_lines_path(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  return ext == QLatin1String("jsonl") || ext == QLatin1String("ndjson");
}

bool Exporter::json_path(const QString& path) {
  return json_lines_path(path) || QFileInfo(path).suffix().toLower() == QLatin1String("json");
}

void Exporter::write_parquet(const DataFrame& frame, const QString& path) {
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, frame);
  SafeWrite::check_destination(path);
  const QString tmp = SafeWrite::temp_path(path);
  const WriteJournal::Entry journal(tmp, path);
  // Bytes, nested values and UUIDs shown as text are written in their own types where every text converts back.
  QHash<QString, QString> origins;
  for (const ColumnMeta& c : table->columns())
    if (!c.origin.isEmpty() && frame.columns().contains(c.name)) origins.insert(c.name, c.origin);
  const QStringList typed = columns_typed_back(con, table->quoted_name(), origins);
  QStringList cols;
  for (const auto& n : frame.columns()) {
    const QString q = quote_identifier(n);
    cols << (typed.contains(n) ? QStringLiteral("%1 AS %2").arg(typed_from_text(q, origins.value(n)), q) : q);
  }
  const bool in_order = table->scans_in_position_order();
  const QString order = in_order ? QString() : QStringLiteral(" ORDER BY %1").arg(POS_COL);
  // A table the engine filled from many small parts holds row groups of 90-100% of its row group size, and the
  // writer would cut every batch after the first short one again. Row group size 0 writes each of the table's
  // row groups as one of the file, where the engine writes in order on more than one thread; on one thread it
  // would write a row group per vector.
  const bool table_groups = in_order && con.query_int(QStringLiteral("SELECT current_setting('threads')::BIGINT")) > 1;
  try {
    // The engine writes into the temporary file in place, so its bytes can head for the disk while it writes.
    SafeWrite::EarlyWriteback early(tmp);
    con.execute(QStringLiteral("COPY (SELECT %1 FROM %2%3) TO %4 (FORMAT parquet, USE_TMP_FILE false%5)")
                    .arg(cols.join(QStringLiteral(", ")), table->quoted_name(), order, quote_literal(tmp),
                         table_groups ? QStringLiteral(", ROW_GROUP_SIZE 0") : QString()));
  } catch (const Error& e) {
    QFile::remove(tmp);
    throw Error(SafeWrite::failure(path, e.message(), tmp));
  }
  SafeWrite::commit(tmp, path);
}

}  // namespace tavrixcore::engine
