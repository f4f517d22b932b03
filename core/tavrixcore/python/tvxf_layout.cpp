/*
 * Lays out a frame file in memory, then writes it at the planned places. Text sizes are settled
 * first, then buffers are numbered, then the plan is finished, which fixes each buffer's file
 * offset and builds the JSON header. The writer puts the header down and takes the rows block by
 * block, with a cursor per buffer so that successive blocks lie end to end. Text offsets count
 * over the whole column, so a running base is carried from block to block and written last as the
 * closing offset.
 */
#include "tavrixcore/python/tvxf_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::tvxf_layout {

// The number returned indexes `sizes` and later `offsets`, so buffers lie in the file in the order
// they were added.
int add_buffer(Plan& p, qint64 size) {
  p.sizes.push_back(size);
  return static_cast<int>(p.sizes.size()) - 1;
}

namespace {

QJsonValue buf_ref(int i) { return i < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(i); }

// A text column's values, each followed by a NUL, appended to `bytes` with their offsets from `base` on.
void end_texts(const Column& c, qint64 base, std::vector<qint64>& offs, std::string& bytes) {
  const auto& from = c.text_offsets();
  const std::string& text = c.text_bytes();
  const qint64 n = c.size();
  offs.reserve(offs.size() + static_cast<size_t>(n));
  bytes.reserve(bytes.size() + text.size() + static_cast<size_t>(n));
  for (qint64 r = 0; r < n; ++r) {
    // Texts "ab" and "c" with base 10 give offsets 10 and 13 and five bytes, so the next block
    // starts at 15.
    offs.push_back(base + static_cast<qint64>(bytes.size()));
    // The last text runs to the end of the column's bytes; no closing offset is read.
    const qint64 at = from[static_cast<size_t>(r)],
                 to = r + 1 < n ? from[static_cast<size_t>(r + 1)] : static_cast<qint64>(text.size());
    bytes.append(text, static_cast<size_t>(at), static_cast<size_t>(to - at));
    bytes.push_back('\0');
  }
}

}  // namespace

void finish_plan(Plan& p) {
  // Buffer offsets follow the header, whose length depends on them: settle on a fixed point.
  qint64 base = 0;
  // Larger offsets can take more digits and lengthen the header. If the first pass gives 200
  // header bytes, base becomes 216; if the second then gives 206, it becomes 224, and a third pass
  // of the same length ends the loop.
  for (;;) {
    p.offsets.clear();
    qint64 at = base;
    QJsonArray bufs;
    for (qint64 size : p.sizes) {
      p.offsets.push_back(at);
      bufs.append(QJsonObject{{QStringLiteral("offset"), at}, {QStringLiteral("length"), size}});
      // The recorded length stays unpadded; only the next buffer's start is rounded up to a
      // multiple of 8.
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
      if (c.scaled >= 0) o.insert(QStringLiteral("scaled"), c.scaled);
      if (c.wide) o.insert(QStringLiteral("wide"), true);
      cols.append(o);
    }
    p.header = QJsonDocument(QJsonObject{{QStringLiteral("nrows"), p.n},
                                         {QStringLiteral("index"), index},
                                         {QStringLiteral("columns"), cols},
                                         {QStringLiteral("buffers"), bufs}})
                   .toJson(QJsonDocument::Compact);
    // Twelve bytes precede the header: four of magic, two of version, two of flags and four of
    // header length.
    const qint64 start = align8(12 + p.header.size());
    if (start == base) return;
    base = start;
  }
}

// Needs `text_bytes` and `validity` set beforehand, and must run before finish_plan, which reads
// the sizes and buffer numbers.
void add_column_buffers(Plan& p, ColPlan& c) {
  if (c.scaled >= 0) {
    c.data = add_buffer(p, p.n * (c.wide ? 16 : 8));
  } else if (dtype_is_text(c.dtype)) {
    // One entry more than there are rows: the blocks fill the first n and finish() adds the total.
    c.offsets = add_buffer(p, (p.n + 1) * 8);
    c.data = add_buffer(p, c.text_bytes);
  } else {
    c.data = add_buffer(p, p.n * dtype_width(c.dtype));
  }
  if (c.validity) c.valid = add_buffer(p, p.n);
}

void plan_texts(ColPlan& c, qint64 bytes, qint64 n, Tvxf::Decimals decimals) {
  c.ended = c.decimal && dtype_is_text(c.dtype) && decimals != Tvxf::Decimals::PLAIN;
  // One NUL per row: three texts of 10 bytes in all take 13 when ended.
  c.text_bytes = bytes + (c.ended ? n : 0);
}

// The plan is kept by reference, so it must outlive the writer and stay unchanged.
Writer::Writer(const QString& path, const Plan& plan) : file_(path), plan_(plan) {
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw Error(SafeWrite::temp_failure(path, file_.errorString()));
  cursor_.assign(plan.sizes.size(), 0);
  text_base_.assign(plan.cols.size(), 0);
  QByteArray pre("TVXF", 4);
  const quint16 version = Tvxf::VERSION, flags = 0;
  const quint32 hlen = static_cast<quint32>(plan.header.size());
  pre.append(reinterpret_cast<const char*>(&version), 2);
  pre.append(reinterpret_cast<const char*>(&flags), 2);
  pre.append(reinterpret_cast<const char*>(&hlen), 4);
  pre += plan.header;
  // Zeros fill the gap up to the first buffer, whose offset finish_plan took from this same header
  // length.
  const qint64 end = plan.offsets.empty() ? align8(pre.size()) : plan.offsets.front();
  pre.append(QByteArray(static_cast<int>(end - pre.size()), '\0'));
  put_raw(0, pre.constData(), pre.size());
}

void Writer::put(int buf, const void* data, qint64 size) {
  // Blocks must come in row order, since each lands right after the bytes already put into that
  // buffer.
  put_raw(plan_.offsets[static_cast<size_t>(buf)] + cursor_[static_cast<size_t>(buf)], data, size);
  cursor_[static_cast<size_t>(buf)] += size;
}

void Writer::put_column(const Column& c, int data, int offsets, int valid, qint64& text_base, bool ended) {
  const qint64 n = c.size();
  if (c.dtype() != DType::OBJECT && c.dtype() != DType::CATEGORY) {
    const qint64 w = dtype_width(c.dtype());
    if (c.validity().empty() || valid < 0) {
      put(data, c.raw_data(), n * w);
    } else {
      // Null rows are zeroed in a copy, as the column is const, so whatever their slots held stays
      // out of the file.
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
    // The block's own offsets are moved on by the text bytes of earlier blocks: with 15 bytes
    // already written, 0 and 2 become 15 and 17.
    for (qint64 r = 0; r < n; ++r) shifted[static_cast<size_t>(r)] = offs[static_cast<size_t>(r)] + text_base;
    put(offsets, shifted.data(), n * 8);
    put(data, c.text_bytes().data(), static_cast<qint64>(c.text_bytes().size()));
    text_base += static_cast<qint64>(c.text_bytes().size());
  }
  if (valid >= 0) {
    // A column without a validity vector has no nulls, yet its planned buffer still needs a 1 for
    // every row.
    if (c.validity().empty()) {
      const std::vector<uint8_t> ones(static_cast<size_t>(n), 1);
      put(valid, ones.data(), n);
    } else {
      put(valid, c.validity().data(), n);
    }
  }
}

// `cols` must match the plan's columns in number and order; labels carry no validity buffer.
void Writer::put_block(const std::vector<const Column*>& cols, const Column* labels) {
  for (size_t i = 0; i < plan_.cols.size(); ++i) {
    const ColPlan& p = plan_.cols[i];
    put_column(*cols[i], p.data, p.offsets, p.valid, text_base_[i], p.ended);
  }
  if (plan_.index_kind != QLatin1String("range") && labels)
    put_column(*labels, plan_.index_data, plan_.index_offsets, -1, index_text_base_);
}

void Writer::finish() {
  // By now each base holds its column's total text length, which is where the last text ends.
  for (size_t i = 0; i < plan_.cols.size(); ++i)
    if (plan_.cols[i].offsets >= 0) put(plan_.cols[i].offsets, &text_base_[i], 8);
  if (plan_.index_offsets >= 0) put(plan_.index_offsets, &index_text_base_, 8);
  close();
}

void Writer::close() {
  if (!plan_.sizes.empty()) {
    // The last buffer is padded too: one at 224 with 13 bytes ends at 237, and the file is
    // extended to 240.
    const qint64 end = align8(plan_.offsets.back() + plan_.sizes.back());
    if (file_.size() < end) file_.resize(end);
  }
  if (!file_.flush() || file_.error() != QFileDevice::NoError)
    throw Error(SafeWrite::temp_failure(file_.fileName(), file_.errorString()));
  file_.close();
}

void Writer::put_raw(qint64 at, const void* data, qint64 size) {
  // An empty block may come with a null data pointer, so it returns before touching the file.
  if (size == 0) return;
  if (!file_.seek(at) || file_.write(static_cast<const char*>(data), size) != size)
    throw Error(SafeWrite::temp_failure(file_.fileName(), file_.errorString()));
}

}  // namespace tavrixcore::tvxf_layout
