#include "tavrixcore/python/tvxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstring>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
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

class Writer {
 public:
  Writer(const QString& path, const Plan& plan) : file_(path), plan_(plan) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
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
  void put_column(const Column& c, int data, int offsets, int valid, qint64& text_base) {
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
      put_column(*cols[i], p.data, p.offsets, p.valid, text_base_[i]);
    }
    if (plan_.index_kind != QLatin1String("range") && labels)
      put_column(*labels, plan_.index_data, plan_.index_offsets, -1, index_text_base_);
  }

  void finish() {
    // The closing entry of every offsets buffer.
    for (size_t i = 0; i < plan_.cols.size(); ++i)
      if (plan_.cols[i].offsets >= 0) put(plan_.cols[i].offsets, &text_base_[i], 8);
    if (plan_.index_offsets >= 0) put(plan_.index_offsets, &index_text_base_, 8);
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

void write_in_memory(const DataFrame& f, const QString& path) {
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
    ColPlan cp{f.column_name(i), c.dtype(), c.tz(), c.date_only()};
    cp.text_bytes = static_cast<qint64>(c.text_bytes().size());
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

void write_engine_backed(const DataFrame& f, const QString& path) {
  auto table = f.table_handle();
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  Plan p;
  p.n = f.row_count();
  // One scan for what the header needs: nulls per column and the size of every text.
  QStringList exprs;
  for (int i = 0; i < f.column_count(); ++i) {
    const QString q = engine::quote_identifier(f.column_name(i));
    exprs << QStringLiteral("count(*) - count(%1) AS n%2").arg(q).arg(i);
    exprs << (dtype_is_text(f.dtype(i))
                  ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS t%2").arg(q).arg(i)
                  : QStringLiteral("0 AS t%1").arg(i));
  }
  exprs << (table->text_labels()
                ? QStringLiteral("coalesce(sum(strlen(CAST(%1 AS VARCHAR))), 0) AS lt").arg(engine::LABEL_COL)
                : QStringLiteral("0 AS lt"));
  engine::QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(exprs.join(u','), table->quoted_name()));
  const auto stats = engine::result_to_frame(r);
  p.index_kind = table->text_labels() ? QStringLiteral("text") : QStringLiteral("int64");
  for (int i = 0; i < f.column_count(); ++i) {
    ColPlan cp{f.column_name(i), f.dtype(i), f.column_tz(i), f.column_date_only(i)};
    cp.validity = stats->iat(0, 2 * i).toLongLong() > 0;
    cp.text_bytes = stats->iat(0, 2 * i + 1).toLongLong();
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
  Writer w(path, p);
  for (qint64 start = 0; start < p.n; start += kBlockRows) {
    auto b = f.source()->fetch_range(start, std::min(kBlockRows, p.n - start));
    std::vector<const Column*> cols;
    for (const Column& c : b->cols) cols.push_back(&c);
    w.put_block(cols, &b->labels);
  }
  w.finish();
}

// ---- reading

struct Reader {
  QByteArray raw;
  QJsonArray bufs;
  QString path;
  qint64 n = 0;

  InvalidInputError bad(const QString& why) const {
    return InvalidInputError(QStringLiteral("%1 is not a valid frame file: %2").arg(path, why));
  }

  std::pair<const char*, qint64> span(const QJsonValue& ref, qint64 expected) const {
    if (!ref.isDouble()) throw bad(QStringLiteral("missing buffer"));
    const int i = ref.toInt(-1);
    if (i < 0 || i >= bufs.size()) throw bad(QStringLiteral("buffer %1 out of range").arg(i));
    const QJsonObject b = bufs[i].toObject();
    const qint64 off = b.value(QStringLiteral("offset")).toInteger(-1);
    const qint64 len = b.value(QStringLiteral("length")).toInteger(-1);
    if (off < 0 || len < 0 || off + len > raw.size()) throw bad(QStringLiteral("buffer %1 outside the file").arg(i));
    if (expected >= 0 && len != expected) throw bad(QStringLiteral("buffer %1 has the wrong size").arg(i));
    return {raw.constData() + off, len};
  }

  template <class T>
  std::vector<T> vec(const QJsonValue& ref, qint64 count) const {
    auto [p, len] = span(ref, count * static_cast<qint64>(sizeof(T)));
    std::vector<T> out(static_cast<size_t>(count));
    if (len) std::memcpy(out.data(), p, static_cast<size_t>(len));
    return out;
  }

  Column column(const QJsonObject& c, const QString& name, DType dt, const QString& tz) const {
    std::vector<uint8_t> valid;
    if (!c.value(QStringLiteral("validity")).isNull() && !c.value(QStringLiteral("validity")).isUndefined())
      valid = vec<uint8_t>(c.value(QStringLiteral("validity")), n);
    if (dtype_is_text(dt)) {
      auto offs = vec<qint64>(c.value(QStringLiteral("offsets")), n + 1);
      auto [p, len] = span(c.value(QStringLiteral("data")), -1);
      return Column::from_storage(name, dt, tz, n, {}, std::move(offs), std::string(p, static_cast<size_t>(len)),
                                  std::move(valid));
    }
    auto data = vec<uint8_t>(c.value(QStringLiteral("data")), n * dtype_width(dt));
    return Column::from_storage(name, dt, tz, n, std::move(data), {}, {}, std::move(valid));
  }
};

}  // namespace

void Tvxf::write(const DataFrame& frame, const QString& path) {
  if (frame.is_engine_backed())
    write_engine_backed(frame, path);
  else
    write_in_memory(frame, path);
}

std::shared_ptr<const DataFrame> Tvxf::read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw InvalidInputError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
  Reader rd;
  rd.path = path;
  rd.raw = file.readAll();
  if (rd.raw.size() < 12 || !rd.raw.startsWith("TVXF")) throw rd.bad(QStringLiteral("no TVXF mark"));
  // Little-endian fields read byte by byte (the size check above keeps them inside the data).
  auto byte = [&](int i) { return static_cast<quint32>(static_cast<uchar>(rd.raw.at(i))); };
  const quint16 version = static_cast<quint16>(byte(4) | byte(5) << 8);
  const quint32 hlen = byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24;
  if (version != VERSION) throw rd.bad(QStringLiteral("version %1 is not supported").arg(version));
  if (12 + static_cast<qint64>(hlen) > rd.raw.size()) throw rd.bad(QStringLiteral("header outside the file"));
  QJsonParseError err;
  const QJsonObject head = QJsonDocument::fromJson(rd.raw.mid(12, hlen), &err).object();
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
    cols.back().set_date_only(c.value(QStringLiteral("date")).toBool());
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
