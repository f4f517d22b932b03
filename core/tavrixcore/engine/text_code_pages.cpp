#include "tavrixcore/engine/text_code_pages.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <uchardet/uchardet.h>
#include <unistd.h>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/chunk_buffer.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

// Windows-1252's characters for the bytes 0x80-0x9F (0: none, the byte keeps its Latin-1 code point); from
// 0xA0 on both encodings are Latin-1.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void append_cp1252(QByteArray& out, unsigned char b) {
  const char16_t u = b >= 0x80 && b < 0xA0 && CP1252_HIGH[b - 0x80] ? CP1252_HIGH[b - 0x80] : char16_t(b);
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

namespace {

constexpr qint64 CHUNK = 1 << 20;
// Parts of at least this size are read side by side, on at most MAX_THREADS threads.
constexpr qint64 MIN_PART = 16 * CHUNK;
constexpr qint64 MAX_THREADS = 16;
// Bytes held back at a read's end unless it ends the part: a character or a byte's neighbour may lie beyond.
constexpr qint64 HELD = 4;

// The length of the valid UTF-8 character at p (end: the buffer's end), 0 when the bytes are no character, -1
// when the buffer ends inside one.
int utf8_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = *p;
  int n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < n; ++i) {
    if (p + i >= end) return -1;
    if (p[i] < (i == 1 ? lo : 0x80) || p[i] > (i == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

// The end of the ASCII run at p (limit: where to stop), 16 bytes at a time.
const unsigned char* ascii_end(const unsigned char* p, const unsigned char* limit) {
  constexpr quint64 HIGH = 0x8080808080808080ULL;
  while (limit - p >= 16) {
    quint64 words[2];
    memcpy(words, p, 16);
    if ((words[0] | words[1]) & HIGH) break;
    p += 16;
  }
  while (p < limit && *p < 0x80) ++p;
  return p;
}

// Runs work(i) for i in [0, n) side by side.
template <typename Work>
void side_by_side(size_t n, const Work& work) {
  std::vector<std::thread> threads;
  for (size_t i = 1; i < n; ++i) threads.emplace_back([&work, i] { work(i); });
  if (n > 0) work(0);
  for (std::thread& t : threads) t.join();
}

// The parts' starts, each just after an LF (a line, and so a character, never crosses two), then the size.
std::vector<qint64> line_parts(const QString& path, qint64 size) {
  const qint64 threads = std::clamp<qint64>(
      std::min<qint64>(size / MIN_PART, std::max(1u, std::thread::hardware_concurrency())), 1, MAX_THREADS);
  std::vector<qint64> bounds{0};
  QFile in(path);
  if (threads > 1 && in.open(QIODevice::ReadOnly)) {
    const qint64 part = (size + threads - 1) / threads;
    std::vector<char> buf(64 * 1024);
    for (qint64 i = 1; i < threads; ++i) {
      qint64 at = std::max(i * part, bounds.back());
      bool found = false;
      while (!found && at < size && in.seek(at)) {
        const qint64 n = in.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n <= 0) break;
        const void* lf = memchr(buf.data(), '\n', static_cast<size_t>(n));
        found = lf != nullptr;
        at += found ? static_cast<const char*>(lf) - buf.data() + 1 : n;
      }
      if (!found || at >= size) break;
      bounds.push_back(at);
    }
  }
  bounds.push_back(size);
  return bounds;
}

// Reads [begin, end) of the file in chunks: each call of use(p, stop, last) gets the bytes not yet used, the held
// ones first, and returns where it stopped; what it leaves is held for the next call. `seen`, when given, gets each
// chunk's new bytes and their offset as they are read. False when a read fails.
template <typename Use>
bool read_part(const QString& path, qint64 begin, qint64 end, const Use& use,
               const std::function<void(qint64, const char*, qint64)>* seen = nullptr) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly) || !in.seek(begin)) return false;
  const ChunkBuffer chunk(CHUNK + 2 * HELD);
  if (!chunk.data()) throw std::bad_alloc();
  unsigned char* const buf = reinterpret_cast<unsigned char*>(chunk.data());
  qint64 kept = 0, at = begin;
  for (;;) {
    const qint64 want = std::min(CHUNK, end - at);
    const qint64 n = want > 0 ? in.read(reinterpret_cast<char*>(buf + kept), want) : 0;
    if (n < 0 || (want > 0 && n == 0)) return false;
    if (seen && n > 0) (*seen)(at, reinterpret_cast<const char*>(buf + kept), n);
    at += n;
    const bool last = at >= end;
    const unsigned char* stop = buf + kept + n;
    const unsigned char* used = use(buf, stop, last);
    if (last) return true;
    kept = stop - used;
    memmove(buf, used, static_cast<size_t>(kept));
  }
}

ByteScan scan_part(const QString& path, qint64 begin, qint64 end,
                   const std::function<void(qint64, const char*, qint64)>* seen) {
  ByteScan s;
  qint64 line = 1;
  bool after_stray = false, counted = false;
  const bool ok = read_part(
      path, begin, end,
      [&](const unsigned char* p, const unsigned char* stop, bool last) {
        const unsigned char* limit = last ? stop : stop - std::min<qint64>(HELD, stop - p);
        const unsigned char* lines_to = p;  // LFs counted up to here
        auto line_at = [&](const unsigned char* x) {
          line += count_lfs(reinterpret_cast<const char*>(lines_to), reinterpret_cast<const char*>(x));
          lines_to = x;
          return line;
        };
        const unsigned char* at = p;
        while (at < limit) {
          const unsigned char* run = at;
          at = ascii_end(at, limit);
          if (at > run) after_stray = false;
          if (at >= limit) break;
          const int n = utf8_length(at, stop);
          if (n > 0) {
            for (int i = 0; i < n; ++i) ++s.high[at[i] - 0x80];
            after_stray = false;
            ++s.utf8_chars;
            at += n;
            continue;
          }
          const unsigned char b = *at;
          ++s.high[b - 0x80];
          ++s.stray_high[b - 0x80];
          ++s.stray;
          if (after_stray) {
            s.in_runs += counted ? 1 : 2;
            counted = true;
          } else {
            counted = false;
          }
          after_stray = true;
          if (b < 0xA0) ++s.c1;
          if (s.stray_lines.size() < 10 && line_at(at) != s.stray_lines.value(s.stray_lines.size() - 1))
            s.stray_lines << line;
          ++at;
        }
        line_at(at);
        return at;
      },
      seen);
  s.failed = !ok;
  s.lfs = line - 1;
  return s;
}

// The part's text converted, written at `offset` of the file `fd`; returns the bytes written, -1 when the file
// cannot be read, -2 when the copy cannot be written (errno tells why).
qint64 convert_part(const QString& path, qint64 begin, qint64 end, const CodePage& page, bool strays_only, int fd,
                    qint64 offset) {
  const ChunkBuffer out(4 * (CHUNK + 2 * HELD));
  if (!out.data()) throw std::bad_alloc();
  qint64 written = 0;
  bool write_failed = false;
  const bool ok = read_part(path, begin, end, [&](const unsigned char* p, const unsigned char* stop, bool last) {
    const unsigned char* limit = last || !strays_only ? stop : stop - std::min<qint64>(HELD, stop - p);
    char* o = out.data();
    const unsigned char* at = p;
    while (at < limit) {
      const unsigned char* run = at;
      at = ascii_end(at, limit);
      memcpy(o, run, static_cast<size_t>(at - run));
      o += at - run;
      if (at >= limit) break;
      const int n = strays_only ? utf8_length(at, stop) : 0;
      if (n > 0) {
        memcpy(o, at, static_cast<size_t>(n));
        o += n;
        at += n;
        continue;
      }
      memcpy(o, page.utf8[*at].data(), 4);
      o += page.length[*at];
      ++at;
    }
    for (const char* w = out.data(); !write_failed && w < o;) {
      const ssize_t n = ::pwrite(fd, w, static_cast<size_t>(o - w), offset + written);
      if (n < 0 && errno == EINTR) continue;
      write_failed = n <= 0;
      if (n > 0) {
        w += n;
        written += n;
      }
    }
    return at;
  });
  return !ok ? -1 : write_failed ? -2 : written;
}

}  // namespace

// The count of LFs in [p, end), eight bytes at a time: each LF's byte becomes 1, and a multiplication sums the eight
// bytes into the top one (no popcount instruction is assumed).
qint64 count_lfs(const char* p, const char* end) {
  constexpr quint64 LOW7 = 0x7F7F7F7F7F7F7F7FULL, LF = 0x0A0A0A0A0A0A0A0AULL, ONES = 0x0101010101010101ULL;
  qint64 n = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each LF's byte counts down from 0 in a byte counter, summed before it can wrap.
  const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i counts = zero;
    for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16)
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
    const __m128i sums = _mm_sad_epu8(counts, zero);
    n += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; end - p >= 8; p += 8) {
    quint64 word;
    memcpy(&word, p, 8);
    const quint64 x = word ^ LF;  // a zero byte where an LF stood
    n += static_cast<qint64>(((~(((x & LOW7) + LOW7) | x | LOW7) >> 7) * ONES) >> 56);
  }
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

bool holds_stray_bytes(const char* text, const char* text_end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* end = reinterpret_cast<const unsigned char*>(text_end);
  for (int i = 0; i < 3 && p < end && (*p & 0xC0) == 0x80; ++i) ++p;
  while (p < end) {
    p = ascii_end(p, end);
    if (p >= end) return false;
    const int n = utf8_length(p, end);
    if (n <= 0) return n == 0;
    p += n;
  }
  return false;
}

qint64 ByteScan::all_c1() const {
  qint64 n = 0;
  for (int b = 0; b < 0x20; ++b) n += high[static_cast<size_t>(b)];
  return n;
}

std::vector<qint64> file_line_parts(const QString& path) { return line_parts(path, QFileInfo(path).size()); }

FileBytes scan_file_bytes(const QString& path) { return scan_file_bytes(path, file_line_parts(path), {}); }

FileBytes scan_file_bytes(const QString& path, std::vector<qint64> bounds, const ChunkSink& sink) {
  FileBytes f;
  f.bounds = std::move(bounds);
  f.parts.resize(f.bounds.size() - 1);
  side_by_side(f.parts.size(), [&](size_t i) {
    const std::function<void(qint64, const char*, qint64)> seen = [&sink, i](qint64 at, const char* p, qint64 n) {
      sink(i, at, p, n);
    };
    f.parts[i] = scan_part(path, f.bounds[i], f.bounds[i + 1], sink ? &seen : nullptr);
  });
  // Joined in file order: each part's lines follow the LFs of those before it.
  ByteScan& s = f.all;
  qint64 lines_before = 0;
  for (const ByteScan& p : f.parts) {
    s.failed = s.failed || p.failed;
    s.utf8_chars += p.utf8_chars;
    s.stray += p.stray;
    s.c1 += p.c1;
    s.in_runs += p.in_runs;
    for (const qint64 l : p.stray_lines)
      if (s.stray_lines.size() < 10) s.stray_lines << lines_before + l;
    for (size_t b = 0; b < 128; ++b) {
      s.high[b] += p.high[b];
      s.stray_high[b] += p.stray_high[b];
    }
    lines_before += p.lfs;
  }
  s.lfs = lines_before;
  return f;
}

// uchardet is fed this much of the lines that hold a byte beyond ASCII.
constexpr qint64 DETECT_BYTES = CHUNK;

QByteArray detected_encoding(const QString& path, bool* kept) {
  QFile f(path);
  if (kept) *kept = false;
  if (!f.open(QIODevice::ReadOnly)) return {};
  if (kept) *kept = true;
  const ChunkBuffer chunk(CHUNK), lines(CHUNK);
  if (!chunk.data() || !lines.data()) throw std::bad_alloc();
  uchardet_t detector = uchardet_new();
  // uchardet takes some 30 ms a megabyte: it is fed only the lines that hold a byte beyond ASCII (the others tell it
  // nothing), up to DETECT_BYTES of them, gathered into one call a chunk (each call costs it as much as a short line).
  qint64 fed = 0;
  for (int i = 0; i < 4 && !f.atEnd() && fed < DETECT_BYTES; ++i) {
    const qint64 read = f.read(chunk.data(), CHUNK);
    if (read <= 0) break;
    const char* p = chunk.data();
    const char* end = p + read;
    if (kept && (memchr(p, '\r', static_cast<size_t>(read)) || memchr(p, '\0', static_cast<size_t>(read))))
      *kept = false;
    qint64 gathered = 0;
    while (p < end && fed < DETECT_BYTES) {
      const char* high = std::find_if(p, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      if (high == end) break;
      const char* start = static_cast<const char*>(memrchr(p, '\n', static_cast<size_t>(high - p)));
      start = start ? start + 1 : p;
      const char* stop = static_cast<const char*>(memchr(high, '\n', static_cast<size_t>(end - high)));
      stop = stop ? stop + 1 : end;
      const qint64 n = std::min<qint64>(stop - start, DETECT_BYTES - fed);
      memcpy(lines.data() + gathered, start, static_cast<size_t>(n));
      gathered += n;
      fed += n;
      p = stop;
    }
    if (gathered > 0 && uchardet_handle_data(detector, lines.data(), static_cast<size_t>(gathered)) != 0) break;
  }
  uchardet_data_end(detector);
  const QByteArray name = QByteArray(uchardet_get_charset(detector)).toUpper();
  uchardet_delete(detector);
  return name;
}

const CodePage& cp1252_page() {
  static const CodePage page = [] {
    CodePage c;
    for (int b = 0; b < 256; ++b) {
      QByteArray u;
      append_cp1252(u, static_cast<unsigned char>(b));
      memcpy(c.utf8[static_cast<size_t>(b)].data(), u.constData(), static_cast<size_t>(u.size()));
      c.length[static_cast<size_t>(b)] = static_cast<unsigned char>(u.size());
    }
    return c;
  }();
  return page;
}

std::optional<CodePage> single_byte_page(const QByteArray& iconv_name) {
  // Code pages known to read each byte alone; Windows-1255 and -1258 compose letters with the marks after them.
  static const char* const stateless[] = {"WINDOWS-125", "ISO-8859-",   "KOI8-",  "IBM8",
                                          "MAC-",        "WINDOWS-874", "TIS-620"};
  if (std::none_of(std::begin(stateless), std::end(stateless),
                   [&](const char* prefix) { return iconv_name.startsWith(prefix); }) ||
      iconv_name == "WINDOWS-1255" || iconv_name == "WINDOWS-1258")
    return std::nullopt;
  iconv_t cd = iconv_open("UTF-8", iconv_name.constData());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  CodePage c;
  bool single = true;
  for (int b = 0; b < 256 && single; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b), utf8[8];
    char* src = &in;
    char* dst = utf8;
    size_t src_left = 1, dst_left = sizeof utf8;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      // A byte that begins a longer character: not a single-byte code page.
      single = errno == EILSEQ && b >= 0x80;
      continue;
    }
    const size_t n = sizeof utf8 - dst_left;
    // ASCII stays ASCII, and every other byte is a character beyond it: the text's ASCII bytes are kept as they are.
    single = n >= 1 && n <= 4 && (b < 0x80 ? n == 1 && utf8[0] == in : static_cast<unsigned char>(utf8[0]) >= 0xC2);
    memcpy(c.utf8[static_cast<size_t>(b)].data(), utf8, n);
    c.length[static_cast<size_t>(b)] = static_cast<unsigned char>(n);
  }
  iconv_close(cd);
  if (!single) return std::nullopt;
  return c;
}

bool write_converted(const QString& path, const FileBytes& bytes, const CodePage& page, bool strays_only,
                     QFileDevice& out, const QString& source) {
  const auto& counts = strays_only ? bytes.all.stray_high : bytes.all.high;
  for (size_t b = 0; b < 128; ++b)
    if (counts[b] > 0 && page.length[b + 0x80] == 0) return false;
  // Each part's size as UTF-8 gives its place in the copy.
  std::vector<qint64> offsets{0};
  for (size_t i = 0; i < bytes.parts.size(); ++i) {
    qint64 size = bytes.bounds[i + 1] - bytes.bounds[i];
    const auto& part = strays_only ? bytes.parts[i].stray_high : bytes.parts[i].high;
    for (size_t b = 0; b < 128; ++b) size += part[b] * (page.length[b + 0x80] - 1);
    offsets.push_back(offsets.back() + size);
  }
  const auto fail = [&](const QString& reason) {
    throw Error(SafeWrite::temp_failure(out.fileName(), reason, source));
  };
  if (!out.flush() || ::ftruncate(out.handle(), offsets.back()) != 0) fail(QString::fromLocal8Bit(strerror(errno)));
  std::vector<qint64> written(bytes.parts.size());
  std::vector<int> errors(bytes.parts.size());
  side_by_side(bytes.parts.size(), [&](size_t i) {
    written[i] = convert_part(path, bytes.bounds[i], bytes.bounds[i + 1], page, strays_only, out.handle(), offsets[i]);
    errors[i] = errno;
  });
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == -1) throw Error(QStringLiteral("Cannot read %1: the file could not be read again").arg(source));
    if (written[i] == -2) fail(QString::fromLocal8Bit(strerror(errors[i])));
    if (written[i] != offsets[i + 1] - offsets[i]) fail(QStringLiteral("the file changed while it was read"));
  }
  return true;
}

namespace {

// Whether Shift-JIS reads the code point `c` as a letter: kana, kanji, a full-width letter or digit.
bool japanese_letter(char32_t c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x3005 ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

// Whether each byte beyond ASCII of the line [p, end) is part of a Shift-JIS double-byte letter, two letters at
// least (`cd` reads Shift-JIS).
bool shift_jis_letters(const unsigned char* p, const unsigned char* end, iconv_t cd) {
  int letters = 0;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // A double-byte letter: a first byte of the rows of kana and kanji, a second one of the code page's.
    const bool first = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xEF);
    if (!first || end - p < 2 || p[1] < 0x40 || p[1] == 0x7F || p[1] > 0xFC) return false;
    char in[2] = {char(p[0]), char(p[1])};
    char32_t c = 0;
    char* src = in;
    char* dst = reinterpret_cast<char*>(&c);
    size_t src_left = 2, dst_left = sizeof c;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == size_t(-1) || dst_left != 0 || !japanese_letter(c)) return false;
    ++letters;
    p += 2;
  }
  return letters >= 2;
}

// Whether the line [p, end) is UTF-8 throughout.
bool utf8_line(const unsigned char* p, const unsigned char* end) {
  while ((p = ascii_end(p, end)) < end) {
    const int n = utf8_length(p, end);
    if (n <= 0) return false;
    p += n;
  }
  return true;
}

}  // namespace

ShiftJisLines shift_jis_lines(const QString& path) {
  ShiftJisLines out;
  QFile in(path);
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1) || !in.open(QIODevice::ReadOnly)) {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    out.all = false;
    return out;
  }
  for (qint64 line = 1; out.all && !in.atEnd(); ++line) {
    const QByteArray text = in.readLine();
    if (text.isEmpty()) break;
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    if (utf8_line(p, p + text.size())) continue;
    out.all = shift_jis_letters(p, p + text.size(), cd);
    if (out.all && out.lines++ < 10) out.first << line;
  }
  iconv_close(cd);
  if (in.error() != QFileDevice::NoError) out.all = false;
  return out;
}

bool write_shift_jis_lines(const QString& path, QFileDevice& out, const QString& source) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  QByteArray kept, utf8;
  bool ok = true;
  while (ok && !in.atEnd()) {
    const QByteArray line = in.readLine();
    if (line.isEmpty()) break;
    const auto* p = reinterpret_cast<const unsigned char*>(line.constData());
    if (utf8_line(p, p + line.size())) {
      kept += line;
    } else {
      utf8.resize(3 * line.size());
      char* src = const_cast<char*>(line.constData());
      char* dst = utf8.data();
      size_t src_left = size_t(line.size()), dst_left = size_t(utf8.size());
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      ok = iconv(cd, &src, &src_left, &dst, &dst_left) != size_t(-1) && src_left == 0;
      kept.append(utf8.constData(), utf8.size() - qsizetype(dst_left));
    }
    if (kept.size() >= CHUNK || in.atEnd()) {
      if (out.write(kept) != kept.size())
        throw Error(SafeWrite::temp_failure(out.fileName(), out.errorString(), source));
      kept.clear();
    }
  }
  iconv_close(cd);
  if (in.error() != QFileDevice::NoError)
    throw Error(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
  if (!out.flush()) throw Error(SafeWrite::temp_failure(out.fileName(), out.errorString(), source));
  return ok;
}

}  // namespace tavrixcore::engine
