#include "tavrixcore/engine/csv_scan.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavrixcore/engine/chunk_buffer.h"
#include "tavrixcore/engine/csv_quote_rule.h"
#include "tavrixcore/engine/csv_value_forms.h"

namespace tavrixcore::engine {

using namespace value_forms;

namespace {

using quote_rule::QuoteRule;

// The bytes of a block of at most 64 (`n`) that the quoting rule must see: the separator, the quote and the line
// ends, as the bits of a mask (bit j: byte j).
inline quint64 marks_of(const char* p, qint64 n, char delim, char quote) {
  quint64 m = 0;
  qint64 j = 0;
#if defined(__SSE2__)
  const __m128i d = _mm_set1_epi8(delim), q = _mm_set1_epi8(quote), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; j + 16 <= n; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, d), _mm_cmpeq_epi8(v, q)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    m |= static_cast<quint64>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << j;
  }
#endif
  for (; j < n; ++j) {
    const char c = p[j];
    if (c == delim || c == quote || c == '\n' || c == '\r') m |= quint64(1) << j;
  }
  return m;
}

// Feeds the rule a chunk's bytes that it must see, 64 bytes at a time: the bytes between the marks only add text to
// a field (or to a quoted one), and are fed one by one only where the rule needs each byte.
void feed_chunk(QuoteRule& rule, const char* p, qint64 n, char delim, char quote) {
  rule.chunk_ends_at(p + n);
  if (rule.plain()) {
    for (qint64 block = 0; block < n; block += 64) {
      const qint64 end = std::min<qint64>(block + 64, n);
      const quint64 marks = marks_of(p + block, end - block, delim, quote);
      for (qint64 i = block; i < end;) {
        // A record that may be the line looked for, byte by byte until told.
        for (; i < end && rule.matching(); ++i) rule.feed(p[i], i);
        if (i < end) i = rule.feed_plain_block(p, block, i, end, marks, n);
      }
    }
    return;
  }
  for (qint64 block = 0; block < n; block += 64) {
    const qint64 end = std::min<qint64>(block + 64, n);
    const quint64 marks = marks_of(p + block, end - block, delim, quote);
    for (qint64 i = block; i < end;) {
      if (!rule.skips_plain_bytes()) {
        rule.feed_fast(p[i], i);
        ++i;
        continue;
      }
      const qint64 j = i - block;
      if (!(marks >> j & 1)) rule.begin_unquoted(i);
      const quint64 ahead = marks & (~quint64(0) << j);
      if (!ahead) break;
      i = block + std::countr_zero(ahead);
      if (p[i] == delim && rule.outside_quotes())
        rule.end_unquoted_field(i);
      else
        rule.feed_fast(p[i], i);
      ++i;
    }
  }
}

// One part of a file, [begin, end), scanned from its start outside quotes or inside a quoted field.
struct PartScan {
  QuoteScan scan;
  bool ends_in_quotes = false;
  bool first_open = false;    // the record it began inside runs past its end
  qint64 first_fields = 0;    // that record's fields within the part, once it ended
  qint64 open_fields = 0;     // the fields of a record open at its end
  qint64 open_line = 0;       // and the line it begins at
  qint64 open_quote_at = -1;  // the file's byte at which the quoted field open at its end began (-1: before it)
  qint64 line_ends = 0;
  qint64 first_end = -1, longest = 0, open_bytes = 0;  // see RecordBytes; open_bytes: after the last record end
};

// The record a part begun inside a quoted field begins inside: its values are counted from that field on, as column
// `column`, at the record's `line`; the field's opening quote is the file's byte `quote_at` (none: -1, not counted).
struct OpenRecord {
  qint64 column = -1, line = 0, quote_at = -1;
};

// The end of a part's scan: `last`, the part ends the file, whose last record may have no line end.
void finish_part(QuoteRule& rule, PartScan& out, bool last, qint64 begin = 0) {
  out.line_ends = rule.line_ends();
  if (last && !rule.in_quotes()) rule.feed('\n');
  rule.flush_records();
  out.ends_in_quotes = rule.in_quotes();
  out.first_open = rule.first_open();
  out.first_fields = rule.first_fields();
  out.open_fields = rule.open_fields();
  out.open_line = rule.open_line();
  if (const qint64 q = rule.open_quote_at(); q >= 0) out.open_quote_at = begin + q;
  out.scan.read = true;
  out.scan.columns_whole = rule.counted_every_field();
  const RecordBytes& bytes = rule.record_bytes();
  out.first_end = bytes.first_end;
  out.longest = bytes.longest;
  out.open_bytes = rule.bytes_fed() - bytes.last_began;
  out.scan.longest_record = std::max({out.first_end, out.longest, out.open_bytes});
}

constexpr qint64 CHUNK = 512 << 10;  // stays in a core's cache between its read and the scan of it

// `open`: the record a part begun inside a quoted field counts the values of (see QuoteRule::count_first_record).
// `kinds`: the kinds of the values are counted (else the quoting alone: how the part ends). `space_after`: the
// separator is `delim` and a space. `escape`: a mark other than the quote that escapes it inside quotes (none: 0).
PartScan scan_part(const QString& path, qint64 begin, qint64 end, char delim, char quote, bool in_quotes, bool last,
                   const QByteArray& line, const OpenRecord& open = {}, bool kinds = true, char comment = 0,
                   bool space_after = false, const std::function<void(qint64, const char*, qint64)>& sink = {},
                   char escape = 0) {
  PartScan out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(begin)) return out;
  QuoteRule rule(delim, quote, out.scan, in_quotes, line, kinds ? &out.scan.columns : nullptr);
  rule.comment_with(comment);
  if (space_after) rule.separator_with_space();
  rule.escape_with(escape);
  if (in_quotes && open.column >= 0) {
    rule.count_first_record(open.column, open.line);
    // The value's first bytes lie in the parts before: as one pass carries them over its chunks.
    if (kinds && open.quote_at >= 0) {
      if (!f.seek(open.quote_at)) return out;
      rule.carry_first_value(f.read(std::min<qint64>(begin - open.quote_at, ColumnValues::KEPT_TEXT + 3)),
                             begin - open.quote_at);
      if (!f.seek(begin)) return out;
    }
  }
  std::optional<ApostropheCounter> apostrophes;
  if (kinds)
    apostrophes.emplace(out.scan.apostrophes, space_after ? QByteArray(1, delim) + ' ' : QByteArray(1, delim), comment,
                        path, end);
  const bool shared = ChunkBuffer::in_use && ChunkBuffer::in_use->size() >= CHUNK;
  const std::optional<ChunkBuffer> own =
      shared ? std::nullopt : std::make_optional<ChunkBuffer>(std::clamp<qint64>(end - begin, 1, CHUNK));
  char* const buffer = shared ? ChunkBuffer::in_use->data() : own->data();
  if (!buffer) return out;
  for (qint64 at = begin; at < end;) {
    const qint64 n = f.read(buffer, std::min(CHUNK, end - at));
    if (n <= 0) break;
    const char* p = buffer;
    if (sink) sink(at, p, n);
    if (apostrophes) apostrophes->chunk(at, p, n);
    at += n;
    rule.begin_chunk(p);
    feed_chunk(rule, p, n, delim, quote);
    rule.end_chunk(n);
  }
  finish_part(rule, out, last, begin);
  return out;
}

// The first byte after the first line end at or after `from` (the file's size when none).
qint64 after_line_end(const QString& path, qint64 from, qint64 size) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return size;
  while (!f.atEnd()) {
    const QByteArray chunk = f.read(1 << 16);
    const qsizetype nl = chunk.indexOf('\n');
    if (nl >= 0) return from + nl + 1;
    from += chunk.size();
  }
  return size;
}

// Where a part had best begin at or after `at` (a line's start): the first of the next lines from which the quoting,
// read from outside quotes, meets no stray quote over a few kilobytes: most likely a record's start, so that the part
// is scanned once (a line that goes on a value of many lines meets its closing quote as a stray one). Else `at`.
qint64 likely_record_start(const QString& path, qint64 at, char delim, char quote) {
  constexpr qsizetype WINDOW = 64 << 10, READ_AHEAD = 8 << 10, LINES = 16;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(at)) return at;
  const QByteArray window = f.read(WINDOW);
  qsizetype line = 0;
  for (qsizetype tries = 0; tries < LINES && line < window.size(); ++tries) {
    QuoteScan scan;
    QuoteRule rule(delim, quote, scan);
    const qsizetype end = std::min(window.size(), line + READ_AHEAD);
    for (qsizetype i = line; i < end && scan.breaks == 0; ++i) rule.feed(window[i]);
    if (scan.breaks == 0) return at + line;
    const void* lf = memchr(window.constData() + line, '\n', static_cast<size_t>(window.size() - line));
    if (!lf) break;
    line = static_cast<const char*>(lf) - window.constData() + 1;
  }
  return at;
}

// Parts of at least this many bytes are scanned side by side, at most this many per thread: a file of 50 MB keeps
// every thread busy, and one of gigabytes is cut into no more parts than before.
constexpr qint64 PART_BYTES = 2LL << 20;
constexpr qint64 PARTS_PER_THREAD = 4;
// Each part holds its own counts of every column until the parts are joined: a file whose first line holds more
// separators than this takes one part per thread, so that the counts take no more memory than with one pass a thread.
constexpr qsizetype WIDE_FIRST_LINE = 256;
// The most counts of columns all parts hold at once (some 1.2 KB each before any value): a file of more columns than
// QuoteScan::MAX_COLUMNS / 16 is scanned in fewer parts, down to one, so that a wide file's counts take no more memory
// than those of 4,096 columns in 16 parts.
constexpr qint64 COLUMN_COUNTS = QuoteScan::MAX_COLUMNS;

// The most separators of any of `delims` on the first line (its first megabyte).
qsizetype first_line_separators(const QString& path, const QByteArray& delims) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  QByteArray head = f.read(1 << 20);
  if (const qsizetype nl = head.indexOf('\n'); nl >= 0) head.truncate(nl);
  qsizetype most = 0;
  for (const char d : delims) most = std::max(most, head.count(d));
  return most;
}

// The threads a scan of a file of `bytes` takes: one for each 16 MiB, at most one a core. A file of a few dozen
// megabytes is scanned in some 20 ms on a few threads; more of them cost CPU (each starts, reads and merges its
// parts) and save little time.
qint64 scan_threads(qint64 bytes) {
  constexpr qint64 THREAD_BYTES = qint64(16) << 20;
  return std::clamp<qint64>((bytes + THREAD_BYTES - 1) / THREAD_BYTES, 1,
                            std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace

bool marked_first_line(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && utf8_mark_bytes(f.read(3)) > 0;
}

QList<QuoteScan> scan_quoting(const QString& path, const QByteArray& delims, char quote, const QByteArray& line,
                              bool kinds, char comment) {
  return scan_quoting_in_parts(path, delims, quote, line, PART_BYTES, scan_threads(QFileInfo(path).size()), kinds,
                               comment);
}

QList<QuoteScan> scan_quoting_in_parts(const QString& path, const QByteArray& delims, char quote,
                                       const QByteArray& line, qint64 part_bytes, qint64 threads, bool kinds,
                                       char comment, bool space_after, const PartsSink* sink, char escape) {
  QList<QuoteScan> out(delims.size());
  const qint64 size = QFileInfo(path).size();
  if (!QFileInfo(path).isReadable()) return out;
  // Parts that begin after a line end: there a record either begins or goes on inside a quoted field. Each part is
  // scanned from outside quotes side by side; a part that in truth begins inside a quoted field is scanned again so.
  // More parts than threads, taken in turn as each thread is done: a thread slowed by others on a busy machine holds
  // up the scan by one small part, not by a share of the file.
  QFile head(path);
  QList<qint64> starts{head.open(QIODevice::ReadOnly) ? utf8_mark_bytes(head.read(3)) : 0};
  threads = std::max<qint64>(1, threads);
  const qsizetype separators = size > part_bytes ? first_line_separators(path, delims) : 0;
  const qint64 per_thread =
      size / std::max<qint64>(1, part_bytes) > threads && separators > WIDE_FIRST_LINE ? 1 : PARTS_PER_THREAD;
  const qint64 parts = std::clamp<qint64>(size / std::max<qint64>(1, part_bytes), 1,
                                          std::min<qint64>(per_thread * threads, COLUMN_COUNTS / (separators + 1)));
  for (qint64 k = 1; k < parts; ++k) {
    qint64 at = after_line_end(path, std::max(starts.last(), size * k / parts), size);
    if (at >= size) break;
    if (!delims.isEmpty()) at = std::min(likely_record_start(path, at, delims[0], quote), size);
    if (at >= size) break;
    if (at > starts.last()) starts << at;
  }
  starts << size;
  const qsizetype n = starts.size() - 1;
  // Runs task(k) for each of `count` parts side by side, each thread taking the next part when done with one.
  auto side_by_side = [threads](qsizetype count, const auto& task) {
    std::atomic<qsizetype> next{0};
    auto work = [&] {
      const ChunkBuffer buffer(CHUNK);
      const ChunkBuffer* const outer = std::exchange(ChunkBuffer::in_use, &buffer);
      for (qsizetype k = next++; k < count; k = next++) task(k);
      ChunkBuffer::in_use = outer;
    };
    std::vector<std::thread> workers;
    for (qint64 t = 1; t < std::min<qint64>(threads, count); ++t) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
  };
  for (qsizetype d = 0; d < delims.size(); ++d) {
    const auto at = [](auto& v, qsizetype k) -> auto& { return v[static_cast<size_t>(k)]; };
    std::vector<PartScan> outside(static_cast<size_t>(n));
    const bool fed = sink && d == 0;
    if (fed) sink->parts(starts);
    side_by_side(n, [&](qsizetype k) {
      at(outside, k) = scan_part(
          path, starts[k], starts[k + 1], delims[d], quote, false, k + 1 == n, line, {}, kinds, comment, space_after,
          fed ? [sink, k](qint64 offset, const char* p, qint64 bytes) { sink->chunk(k, offset, p, bytes); }
              : std::function<void(qint64, const char*, qint64)>{},
          escape);
    });
    // The parts that in truth begin inside a quoted field (a record over lines cut at a part's start) are scanned
    // again so, side by side: how each part ends when begun inside quotes (by its quoting alone) tells first where
    // every part begins and with which record open.
    std::vector<PartScan> inside(static_cast<size_t>(n));
    std::vector<char> begins_inside(static_cast<size_t>(n), 0);
    {
      std::vector<PartScan> ends;
      std::vector<OpenRecord> first(static_cast<size_t>(n));
      qint64 carried = 0, lines_before = 0, open_line = 0, quote_at = -1;
      bool in_quotes = false;
      for (qsizetype k = 0; k < n; ++k) {
        const PartScan* part = &at(outside, k);
        const qint64 part_lines_before = lines_before;
        if (in_quotes) {
          if (ends.empty()) {
            ends.resize(static_cast<size_t>(n));
            side_by_side(n - k, [&](qsizetype j) {
              at(ends, k + j) = scan_part(path, starts[k + j], starts[k + j + 1], delims[d], quote, true,
                                          k + j + 1 == n, line, {}, false, comment, space_after, {}, escape);
            });
          }
          at(begins_inside, k) = 1;
          at(first, k) = {carried - 1, open_line - lines_before, quote_at};
          part = &at(ends, k);
          if (!part->scan.read) return QList<QuoteScan>(delims.size());
        }
        lines_before += at(outside, k).line_ends;
        const bool same_record = in_quotes && part->first_open;
        if (!same_record || part->open_quote_at >= 0) quote_at = part->open_quote_at;
        if (same_record) {
          carried += part->open_fields - 1;
          in_quotes = part->ends_in_quotes;
          continue;
        }
        in_quotes = part->ends_in_quotes;
        carried = part->open_fields;
        open_line = part_lines_before + part->open_line;
      }
      QList<qsizetype> again;
      for (qsizetype k = 0; k < n; ++k)
        if (at(begins_inside, k)) again << k;
      side_by_side(again.size(), [&](qsizetype j) {
        const qsizetype k = again[j];
        at(inside, k) = scan_part(path, starts[k], starts[k + 1], delims[d], quote, true, k + 1 == n, line,
                                  at(first, k), kinds, comment, space_after, {}, escape);
      });
    }
    QuoteScan& total = out[d];
    total.columns_whole = true;
    qint64 carried = 0;  // the fields of a record open at the end of the part before
    qint64 lines_before = 0;
    qint64 open_line = 0;  // the line the record open at the end of the part before begins at
    qint64 quote_at = -1;  // and the byte its open field's quote stands at
    bool in_quotes = false;
    qint64 record_bytes = 0;  // of the record open at the end of the part before
    for (qsizetype k = 0; k < n; ++k) {
      // A part begun inside a quoted field counts the record it begins inside from that field on.
      PartScan part =
          in_quotes != static_cast<bool>(at(begins_inside, k))
              ? scan_part(path, starts[k], starts[k + 1], delims[d], quote, in_quotes, k + 1 == n, line,
                          {carried - 1, open_line - lines_before, quote_at}, kinds, comment, space_after, {}, escape)
          : in_quotes ? std::move(at(inside, k))
                      : std::move(at(outside, k));
      const qint64 part_lines_before = lines_before;
      if (!part.scan.read) return QList<QuoteScan>(delims.size());
      total.add_comments(part.scan, lines_before, in_quotes);
      total.breaks += part.scan.breaks;
      total.blanks_after_close += part.scan.blanks_after_close;
      total.quotes_in_fields += part.scan.quotes_in_fields;
      total.lone_separators += part.scan.lone_separators;
      total.quotes += part.scan.quotes;
      total.quoted_fields += part.scan.quoted_fields;
      total.quoted_line_ends += part.scan.quoted_line_ends;
      for (auto it = part.scan.records_by_fields.cbegin(); it != part.scan.records_by_fields.cend(); ++it)
        total.records_by_fields[it.key()] += it.value();
      for (auto it = part.scan.first_lines_by_fields.cbegin(); it != part.scan.first_lines_by_fields.cend(); ++it)
        for (const qint64 l : it.value()) total.keep_first_line(it.key(), lines_before + l);
      for (const qint64 l : part.scan.lines_like) total.lines_like << lines_before + l;
      if (!part.scan.columns_whole) total.columns_whole = false;
      total.apostrophes.add_part(part.scan.apostrophes, lines_before);
      if (total.columns.size() < part.scan.columns.size()) total.columns.resize(part.scan.columns.size());
      for (size_t c = 0; c < part.scan.columns.size(); ++c)
        total.columns[c].add_part(part.scan.columns[c], lines_before);
      lines_before += part.line_ends;
      total.line_ends += part.line_ends;
      if (part.first_end < 0) {
        record_bytes += part.open_bytes;
      } else {
        total.longest_record = std::max({total.longest_record, record_bytes + part.first_end, part.longest});
        record_bytes = part.open_bytes;
      }
      if (!(in_quotes && part.first_open) || part.open_quote_at >= 0) quote_at = part.open_quote_at;
      if (in_quotes) {
        if (part.first_open) {
          carried += part.open_fields - 1;
          in_quotes = part.ends_in_quotes;
          continue;
        }
        ++total.records_by_fields[carried + part.first_fields - 1];
        // The record begun in a part before, at the line it begins at.
        total.keep_first_line(carried + part.first_fields - 1, open_line);
      }
      in_quotes = part.ends_in_quotes;
      carried = part.open_fields;
      open_line = part_lines_before + part.open_line;
    }
    total.longest_record = std::max(total.longest_record, record_bytes);
    if (in_quotes) total.open_at_end = true;
    total.escape = escape == quote ? 0 : escape;
    total.read = true;
  }
  return out;
}

QuoteScan scan_quoting_with(const QString& path, char delim, char quote, const QByteArray& line,
                            const PartsSink& sink) {
  return scan_quoting_in_parts(path, QByteArray(1, delim), quote, line, PART_BYTES,
                               scan_threads(QFileInfo(path).size()), true, 0, false, &sink)
      .value(0);
}

QuoteScan scan_quoting(const QString& path, char delim, char quote, const QByteArray& line, char comment, char escape) {
  if (escape == 0 || escape == quote)
    return scan_quoting(path, QByteArray(1, delim), quote, line, true, comment).value(0);
  return scan_quoting_in_parts(path, QByteArray(1, delim), quote, line, PART_BYTES,
                               scan_threads(QFileInfo(path).size()), true, comment, false, nullptr, escape)
      .value(0);
}

QuoteScan scan_comma_space(const QString& path, char quote, const QByteArray& line, char comment, char delim) {
  return scan_quoting_in_parts(path, QByteArray(1, delim), quote, line, PART_BYTES,
                               scan_threads(QFileInfo(path).size()), true, comment, true)
      .value(0);
}

QuoteScan scan_text(const QByteArray& text, char delim, char quote, const QByteArray& line, bool every_byte,
                    qint64 chunk, bool space_after) {
  PartScan out;
  QuoteRule rule(delim, quote, out.scan, false, line, &out.scan.columns);
  if (space_after) rule.separator_with_space();
  ApostropheCounter(out.scan.apostrophes, space_after ? QByteArray(1, delim) + ' ' : QByteArray(1, delim), 0, {},
                    text.size())
      .chunk(0, text.constData(), text.size());
  for (qint64 at = 0; at < text.size(); at += chunk) {
    const char* p = text.constData() + at;
    const qint64 n = std::min<qint64>(chunk, text.size() - at);
    rule.begin_chunk(p);
    if (every_byte)
      for (qint64 i = 0; i < n; ++i) rule.feed(p[i], i);
    else
      feed_chunk(rule, p, n, delim, quote);
    rule.end_chunk(n);
  }
  finish_part(rule, out, true);
  out.scan.line_ends = out.line_ends;
  out.scan.open_at_end = out.ends_in_quotes;
  return out.scan;
}

QList<QByteArray> records_of(const QByteArray& text, char delim, char quote, int max, bool whole) {
  QList<QByteArray> out;
  QuoteScan scan;
  QuoteRule rule(delim, quote, scan);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size() && out.size() < max; ++i) {
    if (!rule.feed(text[i]) || text[i] != '\n') continue;
    QByteArray record = text.mid(start, i - start);
    if (record.endsWith('\r')) record.chop(1);
    out << record;
    start = i + 1;
  }
  if (whole && start < text.size() && out.size() < max) out << text.mid(start);
  return out;
}

}  // namespace tavrixcore::engine
