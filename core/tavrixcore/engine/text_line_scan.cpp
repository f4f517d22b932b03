#include "tavrixcore/engine/text_line_scan.h"

#include <QFile>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavrixcore/engine/chunk_buffer.h"

namespace tavrixcore::engine::line_scan {

constexpr qint64 CHUNK = 1 << 20;

// One part of the file scanned alone: its carriage returns and CRLF pairs, its first and last LF, and the
// first lines over each limit that begin after its first LF and end at one of its LFs.
struct PartScan {
  qint64 cr = 0, crlf = 0, first_lf = -1, last_lf = -1, long_at = -1, too_long_at = -1;
  char first = 0, last = 0;
  QuoteMarks marks{false, false, false, false};
  bool nul = false, not_utf8 = false;
  bool cut_at_end = false;  // the part ends inside a character: at the file's end, a byte that is none
  bool failed = false;
};

// Line lengths and line ends by memchr and memrchr, a few calls per chunk: the limits are longer than a
// chunk, so only a line that crosses chunk borders can exceed them. Fed one part's chunks in order.
struct PartLines {
  static_assert(CHUNK <= 2000000, "a line inside one chunk must stay within the limits");
  PartScan s;
  qint64 begin_at, long_bytes, too_long_bytes;
  qint64 line_start = -1;  // -1: before the part's first LF
  bool cr_at_end = false;  // the previous chunk ended in CR
  char split[8] = {};      // the bytes of a character the previous chunk ended inside of
  int split_bytes = 0;

  PartLines(qint64 begin, qint64 long_limit, qint64 too_long_limit)
      : begin_at(begin), long_bytes(long_limit), too_long_bytes(too_long_limit) {}

  void check(qint64 length) {
    if (long_bytes > 0 && s.long_at < 0 && length > long_bytes) s.long_at = line_start;
    if (too_long_bytes > 0 && s.too_long_at < 0 && length > too_long_bytes) s.too_long_at = line_start;
  }

  void feed(qint64 offset, const char* begin, qint64 n) {
    const char* end = begin + n;
    if (offset == begin_at) s.first = *begin;
    s.last = end[-1];
    if (cr_at_end && *begin == '\n') ++s.crlf;
    feed_marks(begin, end, marks_in(begin, n));
    if (const char* first = static_cast<const char*>(memchr(begin, '\n', static_cast<size_t>(n)))) {
      if (line_start < 0)
        s.first_lf = offset + (first - begin);
      else
        check(offset + (first - begin) - line_start);
      const char* last = static_cast<const char*>(memrchr(begin, '\n', static_cast<size_t>(n)));
      line_start = offset + (last - begin) + 1;
      s.last_lf = line_start - 1;
    }
  }

  // The bytes feed_marks looks at, each a bit of what marks_in gives.
  static constexpr unsigned CR = 1, DOUBLE_QUOTE = 2, SINGLE_QUOTE = 4, NUL = 8, HASH = 16, E_DASH = 32, HIGH = 64,
                            ALL_SOUGHT = 127;

  // Which of the sought bytes the chunk holds (E_DASH: a '-' after an 'e' or 'E', or at its start), found in one
  // pass 16 bytes at a time in place of one pass for each.
  static unsigned marks_in(const char* begin, qint64 n) {
#if defined(__SSE2__)
    if (n < 17) return ALL_SOUGHT;
    const auto first = static_cast<unsigned char>(*begin);
    unsigned out = (first == '\r' ? CR : 0) | (first == '"' ? DOUBLE_QUOTE : 0) | (first == '\'' ? SINGLE_QUOTE : 0) |
                   (first == '\0' ? NUL : 0) | (first == '#' ? HASH : 0) | (first == '-' ? E_DASH : 0) |
                   (first >= 0x80 ? HIGH : 0);
    const __m128i cr = _mm_set1_epi8('\r'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\''),
                  zero = _mm_setzero_si128(), hash = _mm_set1_epi8('#'), dash = _mm_set1_epi8('-'),
                  e = _mm_set1_epi8('e'), lower = _mm_set1_epi8(0x20);
    __m128i any_cr = zero, any_dq = zero, any_sq = zero, any_nul = zero, any_hash = zero, any_e_dash = zero,
            any_high = zero;
    // The last 16 bytes are read from the end back, over a few bytes read already.
    const char* last = begin + n - 16;
    for (const char* p = begin + 1;; p += 16) {
      if (p > last) p = last;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      any_cr = _mm_or_si128(any_cr, _mm_cmpeq_epi8(v, cr));
      any_dq = _mm_or_si128(any_dq, _mm_cmpeq_epi8(v, dq));
      any_sq = _mm_or_si128(any_sq, _mm_cmpeq_epi8(v, sq));
      any_nul = _mm_or_si128(any_nul, _mm_cmpeq_epi8(v, zero));
      any_hash = _mm_or_si128(any_hash, _mm_cmpeq_epi8(v, hash));
      any_e_dash = _mm_or_si128(any_e_dash,
                                _mm_and_si128(_mm_cmpeq_epi8(v, dash), _mm_cmpeq_epi8(_mm_or_si128(before, lower), e)));
      any_high = _mm_or_si128(any_high, v);
      if (p == last) break;
    }
    const auto held = [](__m128i m, unsigned bit) { return _mm_movemask_epi8(m) ? bit : 0U; };
    return out | held(any_cr, CR) | held(any_dq, DOUBLE_QUOTE) | held(any_sq, SINGLE_QUOTE) | held(any_nul, NUL) |
           held(any_hash, HASH) | held(any_e_dash, E_DASH) | held(any_high, HIGH);
#else
    Q_UNUSED(begin);
    Q_UNUSED(n);
    return ALL_SOUGHT;
#endif
  }

  // The carriage returns, CRLF pairs and marks of the bytes, looked for where `held` (of marks_in) says they stand.
  void feed_marks(const char* begin, const char* end, unsigned held) {
    const qint64 n = end - begin;
    for (const char* p = begin; (held & CR) && p < end; ++p) {
      p = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
      if (!p) break;
      ++s.cr;
      if (p + 1 < end && p[1] == '\n') ++s.crlf;
    }
    cr_at_end = end[-1] == '\r';
    if (!s.marks.double_quote && (held & DOUBLE_QUOTE))
      s.marks.double_quote = memchr(begin, '"', static_cast<size_t>(n)) != nullptr;
    if (!s.marks.single_quote && (held & SINGLE_QUOTE))
      s.marks.single_quote = memchr(begin, '\'', static_cast<size_t>(n)) != nullptr;
    if (!s.nul && (held & NUL)) s.nul = memchr(begin, '\0', static_cast<size_t>(n)) != nullptr;
    // A character the chunk before ended inside of, with the bytes that go on it.
    if (split_bytes > 0 && !s.not_utf8) {
      const qint64 more = std::min<qint64>(3, n);
      memcpy(split + split_bytes, begin, static_cast<size_t>(more));
      s.not_utf8 = holds_stray_bytes(split, split + split_bytes + more);
    }
    split_bytes = 0;
    if (!s.not_utf8 && (held & HIGH)) {
      s.not_utf8 = holds_stray_bytes(begin, end);
      // The first bytes of a character the chunk ends inside of, checked with the next chunk's.
      for (int k = 1; !s.not_utf8 && k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(end[-k]);
        if (b < 0x80) break;
        if (b < 0xC0) continue;
        if ((b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2) > k) {
          memcpy(split, end - k, static_cast<size_t>(k));
          split_bytes = k;
        }
        break;
      }
    }
    s.cut_at_end = split_bytes > 0;
    // A '#' at a line's start, blanks before it allowed (a chunk's start counts as one).
    for (const char* p = begin; (held & HASH) && !s.marks.hash_line && p < end; ++p) {
      p = static_cast<const char*>(memchr(p, '#', static_cast<size_t>(end - p)));
      if (!p) break;
      const char* b = p;
      while (b > begin && (b[-1] == ' ' || b[-1] == '\t')) --b;
      s.marks.hash_line = b == begin || b[-1] == '\n' || b[-1] == '\r';
    }
    if (!s.marks.far_exponent && (held & E_DASH)) s.marks.far_exponent = holds_far_exponent(begin, end);
  }

  // "e-" and three digits (a '-' at `begin` counts as after an 'e'); at the end, the bytes beyond it (not seen) are
  // taken to fit.
  static bool holds_far_exponent(const char* begin, const char* end) {
    const auto fits = [end](const char* p) {
      for (int k = 1; k <= 3 && p + k < end; ++k)
        if (p[k] < '0' || p[k] > '9') return false;
      return true;
    };
    if (*begin == '-' && fits(begin)) return true;
    const char* p = begin + 1;
#if defined(__SSE2__)
    const __m128i dash = _mm_set1_epi8('-'), e = _mm_set1_epi8('e'), lower = _mm_set1_epi8(0x20);
    for (; end - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
               _mm_and_si128(_mm_cmpeq_epi8(v, dash), _mm_cmpeq_epi8(_mm_or_si128(before, lower), e))));
           m != 0; m &= m - 1)
        if (fits(p + __builtin_ctz(m))) return true;
    }
#endif
    for (; p < end; ++p)
      if (*p == '-' && (p[-1] | 0x20) == 'e' && fits(p)) return true;
    return false;
  }
};

namespace {

PartScan scan_part(const QString& path, qint64 begin_at, qint64 end_at, qint64 long_bytes, qint64 too_long_bytes) {
  PartLines lines(begin_at, long_bytes, too_long_bytes);
  QFile text(path);
  if (!text.open(QIODevice::ReadOnly) || !text.seek(begin_at)) {
    lines.s.failed = true;
    return lines.s;
  }
  const ChunkBuffer buf(CHUNK);
  if (!buf.data()) throw std::bad_alloc();
  for (qint64 offset = begin_at; offset < end_at;) {
    const qint64 n = text.read(buf.data(), std::min(CHUNK, end_at - offset));
    if (n <= 0) {
      lines.s.failed = true;
      break;
    }
    lines.feed(offset, buf.data(), n);
    offset += n;
  }
  return lines.s;
}

}  // namespace

// The parts' scans joined in file order: a line may cross parts, so the lengths of the lines between two parts' LFs
// are taken here. nullopt when a part could not be read.
std::optional<LineScan> joined_parts(const std::vector<PartScan>& parts, qint64 size, qint64 long_bytes,
                                     qint64 too_long_bytes);

// The whole file scanned in parts side by side, joined in file order.
// With `bytes`, the parts are those of the byte scan, which reads the file once for both and fills it.
std::optional<LineScan> scan_lines(const QString& path, qint64 size, qint64 long_bytes, qint64 too_long_bytes,
                                   FileBytes* bytes) {
  std::vector<PartScan> parts;
  if (bytes) {
    std::vector<qint64> bounds = file_line_parts(path);
    std::vector<PartLines> lines;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) lines.emplace_back(bounds[i], long_bytes, too_long_bytes);
    *bytes = scan_file_bytes(path, std::move(bounds),
                             [&lines](size_t part, qint64 at, const char* p, qint64 n) { lines[part].feed(at, p, n); });
    for (PartLines& l : lines) {
      l.s.failed = bytes->all.failed;
      parts.push_back(l.s);
    }
  } else {
    in_parts(size, parts, [&](qint64 begin_at, qint64 end_at) {
      return scan_part(path, begin_at, end_at, long_bytes, too_long_bytes);
    });
  }
  return joined_parts(parts, size, long_bytes, too_long_bytes);
}

std::optional<LineScan> joined_parts(const std::vector<PartScan>& parts, qint64 size, qint64 long_bytes,
                                     qint64 too_long_bytes) {
  LineScan s;
  qint64 line_start = 0;
  auto check = [&](qint64 length) {
    if (long_bytes > 0 && s.long_at < 0 && length > long_bytes) s.long_at = line_start;
    if (too_long_bytes > 0 && s.too_long_at < 0 && length > too_long_bytes) s.too_long_at = line_start;
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const PartScan& p = parts[i];
    if (p.failed) return std::nullopt;
    s.cr += p.cr;
    s.crlf += p.crlf;
    s.marks.double_quote = s.marks.double_quote || p.marks.double_quote;
    s.marks.single_quote = s.marks.single_quote || p.marks.single_quote;
    s.marks.hash_line = s.marks.hash_line || p.marks.hash_line;
    s.marks.far_exponent = s.marks.far_exponent || p.marks.far_exponent;
    s.nul = s.nul || p.nul;
    s.not_utf8 = s.not_utf8 || p.not_utf8;
    if (i > 0 && parts[i - 1].last == '\r' && p.first == '\n') ++s.crlf;
    if (p.first_lf < 0) continue;
    check(p.first_lf - line_start);
    if (s.long_at < 0) s.long_at = p.long_at;
    if (s.too_long_at < 0) s.too_long_at = p.too_long_at;
    line_start = p.last_lf + 1;
  }
  check(size - line_start);
  // The engine refuses a character the text's last bytes leave unfinished, as any byte that is none.
  if (!parts.empty() && parts.back().cut_at_end) s.not_utf8 = true;
  return s;
}

LinesFed::LinesFed(qint64 long_bytes, qint64 too_long_bytes)
    : long_bytes_(long_bytes), too_long_bytes_(too_long_bytes) {}

LinesFed::~LinesFed() = default;

void LinesFed::parts(const QList<qint64>& bounds) {
  bounds_ = bounds;
  lines_.clear();
  for (qsizetype i = 0; i + 1 < bounds.size(); ++i) lines_.emplace_back(bounds[i], long_bytes_, too_long_bytes_);
  fed_.assign(lines_.size(), 0);
}

void LinesFed::feed(qsizetype part, qint64 offset, const char* bytes, qint64 n) {
  const auto k = static_cast<size_t>(part);
  if (part < 0 || k >= lines_.size()) return;
  // Only chunks that follow the part's bytes fed so far, as a line scan reads them.
  if (n <= 0 || n > CHUNK || fed_[k] < 0 || offset != bounds_[part] + fed_[k]) {
    fed_[k] = -1;
    return;
  }
  lines_[k].feed(offset, bytes, n);
  fed_[k] += n;
}

std::optional<LineScan> LinesFed::joined() const {
  if (lines_.empty()) return std::nullopt;
  std::vector<PartScan> parts;
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (fed_[k] != bounds_[static_cast<qsizetype>(k) + 1] - bounds_[static_cast<qsizetype>(k)]) return std::nullopt;
    parts.push_back(lines_[k].s);
  }
  return joined_parts(parts, bounds_.last(), long_bytes_, too_long_bytes_);
}

}  // namespace tavrixcore::engine::line_scan
