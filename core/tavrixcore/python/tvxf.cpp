/*
 * Writes a data frame to a binary exchange file and reads one back. Writing first plans the size
 * of each buffer and then fills them, with engine-backed frames handed to a separate writer.
 * Reading checks the fixed preamble, parses the JSON header and then loads each column through
 * Reader, which looks up buffers by number and checks their bounds. The row labels are read by the
 * same column code as the data, and the row count from the header must be known before either.
 */
#include "tavrixcore/python/tvxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/python/tvxf_layout.h"

namespace tavrixcore {

namespace {

using namespace tvxf_layout;

// Labels of an in-memory frame as a column (nullptr for 0..n-1).
const Column* label_column(const DataFrame& f, Column& holder) {
  // Labels already stored as a column are returned directly. Otherwise they are built in holder,
  // so holder must live as long as the returned pointer is used.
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
  // Null labels mean the plain 0..n-1 range, which needs no buffer at all; only its kind is
  // recorded.
  p.index_kind = !labels                            ? QStringLiteral("range")
                 : labels->dtype() == DType::OBJECT ? QStringLiteral("text")
                                                    : QStringLiteral("int64");
  std::vector<const Column*> cols;
  for (int i = 0; i < f.column_count(); ++i) {
    const Column& c = f.column(i);
    ColPlan cp{f.column_name(i), c.dtype(), c.tz(), c.date_only(), c.exact_decimal()};
    // Text size and validity are settled before the buffers are added, and the plan stores a copy
    // of cp, so cp has to be complete before it is pushed.
    plan_texts(cp, static_cast<qint64>(c.text_bytes().size()), p.n, decimals);
    cp.validity = c.has_nulls();
    add_column_buffers(p, cp);
    p.cols.push_back(cp);
    cols.push_back(&c);
  }
  if (p.index_kind == QLatin1String("int64")) p.index_data = add_buffer(p, p.n * 8);
  if (p.index_kind == QLatin1String("text")) {
    // Text needs one offset more than there are rows, the last being the end of the data: 3 labels
    // take 4 offsets, 32 bytes.
    p.index_offsets = add_buffer(p, (p.n + 1) * 8);
    p.index_data = add_buffer(p, static_cast<qint64>(labels->text_bytes().size()));
  }
  finish_plan(p);
  Writer w(path, p);
  w.put_block(cols, labels);
  w.finish();
}
// ---- reading

// Buffers are read from the file straight into the columns' storage.
struct Reader {
  QFile file;
  // The real file size, against which each buffer's range is checked.
  qint64 size = 0;
  QJsonArray bufs;
  QString path;
  // Set from the header before the first column is read, because vec, drop_ends and column take
  // their sizes from it.
  qint64 n = 0;

  InvalidInputError bad(const QString& why) const {
    return InvalidInputError(QStringLiteral("%1 is not a valid frame file: %2").arg(path, why));
  }

  // Texts each followed by a NUL, the NULs taken out.
  void drop_ends(std::vector<qint64>& offs, std::string& bytes) const {
    // Packs the texts to the front in place. "ab" and "" are stored as "ab", NUL, NUL with offsets
    // 0, 3, 4; afterwards the bytes are "ab" and the offsets 0, 2, 2.
    qint64 kept = 0;
    for (qint64 r = 0; r < n; ++r) {
      // Both offsets are read before this row's is overwritten. A text takes at least its end
      // mark, so to must lie beyond at, even for an empty or missing value.
      const qint64 at = offs[static_cast<size_t>(r)], to = offs[static_cast<size_t>(r + 1)];
      if (at < 0 || to <= at || to > static_cast<qint64>(bytes.size()) || bytes[static_cast<size_t>(to - 1)] != '\0')
        throw bad(QStringLiteral("a text without its end mark"));
      offs[static_cast<size_t>(r)] = kept;
      // Source and target can overlap, hence memmove. The target never lies after the source,
      // since each earlier row shrank by one byte.
      std::memmove(bytes.data() + kept, bytes.data() + at, static_cast<size_t>(to - 1 - at));
      kept += to - 1 - at;
    }
    offs[static_cast<size_t>(n)] = kept;
    bytes.resize(static_cast<size_t>(kept));
  }

  void read_at(qint64 at, void* out, qint64 len) {
    // An empty vector may have no storage, so nothing is read for a zero length.
    if (len == 0) return;
    if (!file.seek(at) || file.read(static_cast<char*>(out), len) != len)
      throw InvalidInputError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
  }

  // Offset and length of a buffer, checked against the file (and against the expected length unless -1).
  std::pair<qint64, qint64> span(const QJsonValue& ref, qint64 expected) const {
    if (!ref.isDouble()) throw bad(QStringLiteral("missing buffer"));
    // A number that is not a whole int becomes -1 and fails the range check below.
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
    // The buffer must have exactly the size the count calls for: 3 values of 8 bytes need 24. The
    // check comes before the allocation.
    auto [off, len] = span(ref, count * static_cast<qint64>(sizeof(T)));
    std::vector<T> out(static_cast<size_t>(count));
    read_at(off, out.data(), len);
    return out;
  }

  Column column(const QJsonObject& c, const QString& name, DType dt, const QString& tz) {
    std::vector<uint8_t> valid;
    // A column without a validity buffer has no missing values, and valid stays empty.
    if (!c.value(QStringLiteral("validity")).isNull() && !c.value(QStringLiteral("validity")).isUndefined())
      valid = vec<uint8_t>(c.value(QStringLiteral("validity")), n);
    // A scaled decimal is also of type OBJECT, so it is picked out before the text branch, which
    // would look for offsets.
    if (dt == DType::OBJECT && c.contains(QStringLiteral("scaled"))) return scaled(c, name, std::move(valid));
    if (dtype_is_text(dt)) {
      auto offs = vec<qint64>(c.value(QStringLiteral("offsets")), n + 1);
      // The length of the text data cannot be derived from the row count, so no expected size is
      // given.
      auto [off, len] = span(c.value(QStringLiteral("data")), -1);
      std::string bytes(static_cast<size_t>(len), '\0');
      read_at(off, bytes.data(), len);
      if (c.value(QStringLiteral("ended")).toBool()) drop_ends(offs, bytes);
      return Column::from_storage(name, dt, tz, n, {}, std::move(offs), std::move(bytes), std::move(valid));
    }
    auto data = vec<uint8_t>(c.value(QStringLiteral("data")), n * dtype_width(dt));
    return Column::from_storage(name, dt, tz, n, std::move(data), {}, {}, std::move(valid));
  }

  // An exact decimal's 64-bit integers, their digits after the point given; texts are made when read.
  Column scaled(const QJsonObject& c, const QString& name, std::vector<uint8_t> valid) {
    // The scale places the decimal point: the integer 1234 with scale 2 stands for 12.34. A
    // missing or non-integer scale becomes -1 and is refused.
    const int scale = c.value(QStringLiteral("scaled")).toInt(-1);
    if (scale < 0 || scale > 38) throw bad(QStringLiteral("a decimal scale out of range"));
    if (c.value(QStringLiteral("wide")).toBool())
      return Column::scaled_wide_decimals(name, vec<__int128>(c.value(QStringLiteral("data")), n), scale,
                                          std::move(valid));
    return Column::scaled_decimals(name, vec<int64_t>(c.value(QStringLiteral("data")), n), scale, std::move(valid));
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
  // The remainder is also 0 for midnights before 1970, whose values are negative. Missing values
  // are skipped, so a column of nothing but missing values passes.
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
  // The size is tested first, so a file shorter than the 12-byte preamble gets the same error as
  // one with a wrong mark.
  if (rd.size < 12 || rd.file.read(pre.data(), 12) != 12 || !pre.startsWith("TVXF"))
    throw rd.bad(QStringLiteral("no TVXF mark"));
  // Little-endian fields read byte by byte.
  auto byte = [&](int i) { return static_cast<quint32>(static_cast<uchar>(pre.at(i))); };
  const quint16 version = static_cast<quint16>(byte(4) | byte(5) << 8);
  // Lowest byte first: the bytes 44, 1, 0, 0 give 44 + 256 = 300, so the header takes bytes 12 to
  // 311.
  const quint32 hlen = byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24;
  if (version != VERSION) throw rd.bad(QStringLiteral("version %1 is not supported").arg(version));
  // Checked before the header's memory is allocated, because the length comes from the file. The
  // sum is made in 64 bits and cannot wrap.
  if (12 + static_cast<qint64>(hlen) > rd.size) throw rd.bad(QStringLiteral("header outside the file"));
  QByteArray header(static_cast<qsizetype>(hlen), '\0');
  rd.read_at(12, header.data(), hlen);
  QJsonParseError err;
  const QJsonObject head = QJsonDocument::fromJson(header, &err).object();
  if (err.error != QJsonParseError::NoError) throw rd.bad(err.errorString());
  rd.bufs = head.value(QStringLiteral("buffers")).toArray();
  rd.n = head.value(QStringLiteral("nrows")).toInteger(-1);
  // A missing or negative count is refused here, as it would give the buffers below meaningless
  // sizes.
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
    // A time zone is kept for datetime columns alone.
    if (dt != DType::DATETIME) tz.clear();
    cols.push_back(rd.column(c, name, dt, tz));
    // Either the file marks the column as dates or the caller named it. The scan of the values
    // comes last in the condition, so it runs just for named datetime columns without a time zone.
    const bool date =
        c.value(QStringLiteral("date")).toBool() ||
        (dt == DType::DATETIME && tz.isEmpty() && date_columns.contains(name) && all_midnights(cols.back()));
    cols.back().set_date_only(date);
    cols.back().set_exact_decimal(c.value(QStringLiteral("decimal")).toBool());
  }
  // The index object uses the same keys as a column, so rd.column can read it. A range has no
  // buffers and is rebuilt from the row count.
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
