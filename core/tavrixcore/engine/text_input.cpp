#include "tavrixcore/engine/text_input.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <iconv.h>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/text_code_pages.h"
#include "tavrixcore/engine/text_line_scan.h"
#include "tavrixcore/engine/text_page_fit.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

using line_scan::in_parts;
using line_scan::LineScan;
using line_scan::scan_lines;

namespace {

constexpr qint64 CHUNK = 1 << 20;

struct Bom {
  QStringConverter::Encoding encoding;
  int length;
  const char* name;
};

// UTF-32 LE before UTF-16 LE: its mark begins with the other's.
std::optional<Bom> bom_of(const QByteArray& head) {
  if (head.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) return Bom{QStringConverter::Utf32LE, 4, "UTF-32 LE"};
  if (head.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) return Bom{QStringConverter::Utf32BE, 4, "UTF-32 BE"};
  if (head.startsWith("\xFF\xFE")) return Bom{QStringConverter::Utf16LE, 2, "UTF-16 LE"};
  if (head.startsWith("\xFE\xFF")) return Bom{QStringConverter::Utf16BE, 2, "UTF-16 BE"};
  return std::nullopt;
}

// UTF-16 without a byte-order mark, told by its structure: line ends and separators are 16-bit units whose other byte
// is zero, all on the same side of their pairs (even offsets: little-endian), none the other way round or out of
// step; the text decodes whole with its surrogates paired. A share of zero bytes tells nothing: CJK or Cyrillic text
// holds next to none.
std::optional<Bom> bomless_utf16(QFile& in) {
  const qint64 size = in.size();
  if (size < 4 || size % 2 != 0) return std::nullopt;
  const QByteArray head = in.peek(64 * 1024);
  const qsizetype pairs = head.size() / 2;
  const auto mark = [](char c) {
    return c == '\n' || c == '\r' || c == ',' || c == ';' || c == '\t' || c == '|' || c == '{' || c == '[';
  };
  // Marks as units at even offsets (LE: mark then zero; BE: zero then mark), and the same out of step.
  qsizetype le = 0, be = 0, le_odd = 0, be_odd = 0;
  for (qsizetype i = 0; i + 1 < head.size(); ++i) {
    const bool le_unit = mark(head[i]) && head[i + 1] == '\0', be_unit = head[i] == '\0' && mark(head[i + 1]);
    if (i % 2 == 0) {
      le += le_unit;
      be += be_unit;
    } else {
      le_odd += le_unit;
      be_odd += be_unit;
    }
  }
  std::optional<Bom> bom;
  if (le > 0 && be == 0 && le_odd * 10 <= le)
    bom = Bom{QStringConverter::Utf16LE, 0, "UTF-16 LE"};
  else if (be > 0 && le == 0 && be_odd * 10 <= be)
    bom = Bom{QStringConverter::Utf16BE, 0, "UTF-16 BE"};
  if (!bom) return std::nullopt;
  // Every high surrogate followed by a low one, and no low one alone (the last unit may be cut by the head's end).
  const bool little = bom->encoding == QStringConverter::Utf16LE;
  bool high = false;
  for (qsizetype k = 0; k < pairs; ++k) {
    const auto lo = static_cast<unsigned char>(head[2 * k]), hi = static_cast<unsigned char>(head[2 * k + 1]);
    const unsigned u = little ? (hi << 8 | lo) : (lo << 8 | hi);
    const bool is_high = u >= 0xD800 && u < 0xDC00, is_low = u >= 0xDC00 && u < 0xE000;
    if ((high && !is_low) || (!high && is_low)) return std::nullopt;
    high = is_high;
  }
  if (!bom) return std::nullopt;
  QStringDecoder decode(bom->encoding);
  const QString text = decode(head.left(pairs * 2));
  if (decode.hasError()) return std::nullopt;
  // Binary data of small 16-bit numbers decodes to control characters.
  const qsizetype controls = std::count_if(
      text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t'; });
  if (controls * 100 > text.size()) return std::nullopt;
  return bom;
}

std::unique_ptr<QTemporaryFile> temp_copy(const QString& source) {
  auto f =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!f->open()) throw Error(SafeWrite::temp_failure(f->fileTemplate(), f->errorString(), source));
  return f;
}

void write_all(QTemporaryFile& out, const QByteArray& bytes, const QString& source) {
  if (out.write(bytes) != bytes.size()) throw Error(SafeWrite::temp_failure(out.fileName(), out.errorString(), source));
}

// Qt buffers the copy's writes: the disk's refusal of the last of them shows only here.
void finish_copy(QTemporaryFile& out, const QString& source) {
  if (!out.flush() || out.error() != QFileDevice::NoError)
    throw Error(SafeWrite::temp_failure(out.fileName(), out.errorString(), source));
}

// Line ends outside double quotes, as a streaming scanner over chunks.
struct LineEnds {
  bool in_quotes = false, pending_cr = false;
  qint64 lf = 0, crlf = 0, cr = 0;
  qint64 quoted_lf = 0, quoted_crlf = 0;  // inside quotes
  char before = '\0';

  // Feeds one chunk; when out is given, writes it with every line end outside quotes as LF.
  void feed(const char* p, qint64 n, QByteArray* out) {
    qint64 start = 0;
    for (qint64 i = 0; i < n; ++i) {
      const char c = p[i];
      if (pending_cr) {
        pending_cr = false;
        if (c == '\n') {
          ++crlf;
          start = i + 1;  // the CR already became the LF
          continue;
        }
        ++cr;
      }
      const char prev = before;
      before = c;
      if (c == '"') {
        in_quotes = !in_quotes;
      } else if (in_quotes && c == '\n') {
        ++(prev == '\r' ? quoted_crlf : quoted_lf);
      } else if (!in_quotes && c == '\n') {
        ++lf;
      } else if (!in_quotes && c == '\r') {
        pending_cr = true;
        if (out) {
          out->append(p + start, i - start);
          out->append('\n');
          start = i + 1;
        }
      }
    }
    if (out) out->append(p + start, n - start);
  }
  void finish() {
    if (pending_cr) ++cr;
    pending_cr = false;
  }
  bool mixed() const { return (lf > 0) + (crlf > 0) + (cr > 0) > 1; }
  // LF and CRLF both inside quotes and outside: a stray quote swapped records' ends and values' line breaks (CRLF
  // records whose values break lines with LF), which tells nothing of the line ends outside quotes.
  bool swapped() const { return cr == 0 && lf > 0 && crlf > 0 && quoted_lf > 0 && quoted_crlf > 0; }
};

}  // namespace

namespace {

// The file's text from its byte-order mark's encoding, as UTF-8 in a temporary copy.
std::unique_ptr<QTemporaryFile> transcoded_copy(QFile& in, const Bom& bom, const QString& path) {
  auto copy = temp_copy(path);
  QStringDecoder decode(bom.encoding);
  in.seek(bom.length);
  while (!in.atEnd()) {
    const QString text = decode(in.read(CHUNK));
    if (decode.hasError())
      throw InvalidInputError(
          QStringLiteral("Cannot read %1: the %2 text is damaged").arg(path, QLatin1String(bom.name)));
    write_all(*copy, text.toUtf8(), path);
  }
  finish_copy(*copy, path);
  return copy;
}

// The count of LFs before byte upto.
qint64 lines_before(QFile& text, std::vector<char>& buf, qint64 upto) {
  text.seek(0);
  qint64 count = 0, at = 0;
  for (;;) {
    const qint64 n = text.read(buf.data(), CHUNK);
    if (n <= 0) break;
    const char* end = buf.data() + std::min(n, upto - at);
    for (const char* p = buf.data(); p < end; ++p) {
      p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!p) break;
      ++count;
    }
    at += n;
    if (at >= upto) break;
  }
  return count;
}

// The count of LFs in the whole file, its parts counted side by side (-1 when a part could not be read).
qint64 count_lfs(const QString& path, qint64 size) {
  std::vector<qint64> parts;
  in_parts(size, parts, [&](qint64 begin_at, qint64 end_at) -> qint64 {
    QFile text(path);
    if (!text.open(QIODevice::ReadOnly) || !text.seek(begin_at)) return -1;
    std::vector<char> buf(static_cast<size_t>(CHUNK));
    qint64 count = 0;
    for (qint64 at = begin_at; at < end_at;) {
      const qint64 n = text.read(buf.data(), std::min(CHUNK, end_at - at));
      if (n <= 0) return -1;
      count += std::count(buf.data(), buf.data() + n, '\n');
      at += n;
    }
    return count;
  });
  qint64 total = 0;
  for (const qint64 c : parts) {
    if (c < 0) return -1;
    total += c;
  }
  return total;
}

bool has_mixed_line_ends(QFile& text) {
  text.seek(0);
  LineEnds scan;
  while (!text.atEnd()) {
    const QByteArray chunk = text.read(CHUNK);
    scan.feed(chunk.constData(), chunk.size(), nullptr);
  }
  scan.finish();
  return scan.mixed() && !scan.swapped();
}

// A temporary copy of the text whose line ends outside quotes are all LF.
std::unique_ptr<QTemporaryFile> normalised_copy(QFile& text, const QString& path) {
  auto copy = temp_copy(path);
  text.seek(0);
  LineEnds rewrite;
  QByteArray out;
  while (!text.atEnd()) {
    const QByteArray chunk = text.read(CHUNK);
    out.clear();
    rewrite.feed(chunk.constData(), chunk.size(), &out);
    write_all(*copy, out, path);
  }
  finish_copy(*copy, path);
  return copy;
}

// The first part of a file, where zero bytes tell binary data from text, and the size below which their share
// tells nothing.
constexpr qint64 BINARY_PROBE = 64 * 1024;
constexpr qint64 TINY_TEXT = 1024;

// A copy of the text without its zero bytes; `lines` gets the 1-based lines that held them (the first ten)
// and `count` their number.
std::unique_ptr<QTemporaryFile> copy_without_nul(QFile& text, const QString& path, QList<qint64>& lines,
                                                 qint64& count) {
  auto copy = temp_copy(path);
  text.seek(0);
  qint64 line = 1;
  count = 0;
  QByteArray out;
  while (!text.atEnd()) {
    const QByteArray chunk = text.read(CHUNK);
    out.clear();
    out.reserve(chunk.size());
    for (const char c : chunk) {
      if (c == '\0') {
        ++count;
        if ((lines.isEmpty() || lines.last() != line) && lines.size() < 10) lines << line;
        continue;
      }
      if (c == '\n') ++line;
      out.append(c);
    }
    write_all(*copy, out, path);
  }
  finish_copy(*copy, path);
  return copy;
}

// The file's bytes scanned, and the encoding uchardet reads in its first megabytes, side by side.
// `known`: the encoding read already.
std::pair<FileBytes, QByteArray> scan_and_detect(const QString& path, const std::optional<QByteArray>& known) {
  QByteArray encoding = known.value_or(QByteArray());
  std::thread detect;
  if (!known) detect = std::thread([&] { encoding = detected_encoding(path); });
  FileBytes bytes = scan_file_bytes(path);
  if (detect.joinable()) detect.join();
  return {std::move(bytes), encoding};
}

// The encoding's name as users know it.
QString encoding_display_name(const QByteArray& name) {
  if (name == "ISO-8859-1") return QStringLiteral("Latin-1 (ISO-8859-1)");
  if (name == "SHIFT_JIS") return QStringLiteral("Shift-JIS");
  if (name.startsWith("WINDOWS-")) return QStringLiteral("Windows-") + QString::fromLatin1(name.mid(8));
  return QString::fromLatin1(name);
}

// The text of `in` converted from `encoding` to UTF-8 by iconv into `copy`; false when iconv does not know the
// encoding or the text is not valid in it.
bool iconv_copy(QFile& in, const QByteArray& encoding, QTemporaryFile& copy, const QString& path) {
  iconv_t cd = iconv_open("UTF-8", encoding.constData());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  in.seek(0);
  QByteArray pending;
  QByteArray out(4 * CHUNK + 16, '\0');
  bool ok = true;
  while (ok) {
    const bool last = in.atEnd();
    if (!last) pending += in.read(CHUNK);
    char* src = pending.data();
    size_t src_left = static_cast<size_t>(pending.size());
    while (src_left > 0) {
      char* dst = out.data();
      size_t dst_left = static_cast<size_t>(out.size());
      const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
      write_all(copy, QByteArray(out.constData(), out.size() - static_cast<qsizetype>(dst_left)), path);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // A character cut by the chunk's end waits for the next chunk; anything else is not this encoding.
      if (errno == EINVAL && !last) break;
      ok = false;
      break;
    }
    pending = pending.right(static_cast<qsizetype>(src_left));
    if (last) break;
  }
  iconv_close(cd);
  finish_copy(copy, path);
  return ok && pending.isEmpty();
}

// Bytes beyond ASCII that tell a code page other than Windows-1252: this many standing in runs, this many of a
// script beyond Latin, this many of another Latin alphabet.
constexpr qint64 RUN_EVIDENCE_BYTES = 4;
constexpr qint64 STRONG_EVIDENCE_BYTES = 16;
constexpr qint64 LATIN_EVIDENCE_BYTES = 64;
// Lines of Shift-JIS letters among UTF-8 ones that tell that code page.
constexpr qint64 SHIFT_JIS_EVIDENCE_LINES = 5;
// Letters of another page that Windows-1252 reads as none tell that code page.
constexpr qint64 CENTRAL_EVIDENCE_BYTES = 3;
// The first bytes where the words around the bytes beyond ASCII are read to tell a Latin code page.
constexpr qint64 FIT_HEAD_BYTES = 1 << 18;

// Whether uchardet's `encoding` writes a script other than Latin (Cyrillic, Greek, Arabic, Hebrew, Thai, CJK).
bool beyond_latin(const QByteArray& encoding) {
  static const char* const scripts[] = {"1251",     "8859-5", "8859-6", "8859-7", "8859-8", "8859-11",
                                        "KOI8",     "IBM855", "IBM866", "1253",   "1255",   "1256",
                                        "CYRILLIC", "874",    "TIS",    "SHIFT",  "EUC",    "GB",
                                        "BIG5",     "HZ",     "2022",   "UHC",    "JOHAB",  "VISCII"};
  return std::any_of(std::begin(scripts), std::end(scripts), [&](const char* s) { return encoding.contains(s); });
}

// Whether `page` reads at least CENTRAL_EVIDENCE_BYTES of the text's bytes beyond UTF-8 as letters that `other` reads
// as no letter (ą, ł, ś as Windows-1252's ±, ³, ¶): letters that both read (ü, é, ç, å) tell neither code page.
bool letters_only_in(const CodePage& page, const ByteScan& bytes, const CodePage& other) {
  auto letter = [](const CodePage& p, int b) {
    const QString c = QString::fromUtf8(p.utf8[b].data(), p.length[b]);
    return c.size() == 1 && c.at(0).isLetter();
  };
  qint64 n = 0;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (bytes.stray_high[b - 0x80] > 0 && letter(page, b) && !letter(other, b)) n += bytes.stray_high[b - 0x80];
  return n >= CENTRAL_EVIDENCE_BYTES;
}

// Whether a text's bytes beyond ASCII read as Latin-1 and not as UTF-8: none forms a UTF-8 character of two bytes or
// more, and none is 0x80-0x9F (which Windows-1252 reads otherwise: such text is converted to a copy).
bool reads_as_latin1(const QByteArray& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
  const auto* end = p + text.size();
  for (; p < end; ++p) {
    if (*p < 0x80) continue;
    if (*p < 0xA0) return false;
    const int follow = *p >= 0xC2 && *p < 0xE0 ? 1 : *p >= 0xE0 && *p < 0xF0 ? 2 : *p >= 0xF0 && *p < 0xF5 ? 3 : 0;
    if (follow == 0 || end - p <= follow) continue;
    if (std::all_of(p + 1, p + 1 + follow, [](unsigned char c) { return (c & 0xC0) == 0x80; })) return false;
  }
  return true;
}

QString lines_list(const QList<qint64>& lines) {
  QStringList numbers;
  for (const qint64 l : lines) numbers << QString::number(l);
  return (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + numbers.join(QStringLiteral(", "));
}

}  // namespace

TextInput::TextInput(const QString& path, bool delimited, qint64 long_bytes, qint64 too_long_bytes, LinesOf lines_of)
    : read_path_(path), lines_of_(std::move(lines_of)) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return;
  if (const auto bom = bom_of(in.peek(4))) {
    transcoded_ = transcoded_copy(in, *bom, path);
    read_path_ = transcoded_->fileName();
    codec_ = QString::fromLatin1(bom->name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    notes_ << QStringLiteral("the text was converted from %1 to UTF-8 (the file starts with its byte-order mark)")
                  .arg(QLatin1String(bom->name));
  } else if (const auto utf16 = bomless_utf16(in)) {
    transcoded_ = transcoded_copy(in, *utf16, path);
    read_path_ = transcoded_->fileName();
    codec_ = QString::fromLatin1(utf16->name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    notes_ << QStringLiteral("the text was converted from %1 to UTF-8 (the file has no byte-order mark)")
                  .arg(QLatin1String(utf16->name));
  }
  if (!delimited) return;
  // A first part that is no UTF-8: uchardet reads the text's first megabytes while its lines are scanned.
  std::future<std::pair<QByteArray, bool>> early;
  if (QFile head(read_path_); head.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = head.read(BINARY_PROBE);
    if (holds_stray_bytes(bytes.constData(), bytes.constData() + bytes.size()))
      early = std::async(std::launch::async, [at = read_path_] {
        bool kept = false;
        QByteArray name = detected_encoding(at, &kept);
        return std::pair{name, kept};
      });
  }
  // Such a text's bytes are scanned with its lines, in one read, while uchardet reads the first megabytes.
  FileBytes fused;
  const bool fused_kept = scan_lines_of(path, long_bytes, too_long_bytes, early.valid() ? &fused : nullptr);
  // Text the engine would refuse as not UTF-8 is converted before it reads it where the conversion changes no
  // byte the engine would read as it is: only the bytes that are no UTF-8 character, or every byte beyond ASCII
  // of a text in which none forms one. Any other is converted only once the engine refuses it.
  const bool to_scan = not_utf8_ && too_long_line_ == 0 && !looks_binary(read_path_);
  std::optional<FileBytes> scanned;
  if (to_scan && fused_kept) scanned = std::move(fused);
  if (to_scan && !scanned && early.valid()) scanned = scan_file_bytes(read_path_);
  if (early.valid())
    if (auto [name, kept] = early.get(); kept) encoding_ = name;
  if (!to_scan) return;
  auto [bytes, encoding] = scanned
                               ? std::pair{std::move(*scanned), encoding_ ? *encoding_ : detected_encoding(read_path_)}
                               : scan_and_detect(read_path_, encoding_);
  const ByteScan& all = bytes.all;
  if (!all.failed && all.stray > 0 && (all.utf8_chars == 0 || all.utf8_chars >= all.stray))
    convert(std::move(bytes), encoding);
}

bool TextInput::scan_lines_of(const QString& path, qint64 long_bytes, qint64 too_long_bytes, FileBytes* bytes) {
  drop_nul_bytes();
  QFile text(read_path_);
  if (!text.open(QIODevice::ReadOnly)) return false;
  // A file whose every line ends in LF alone, or in CRLF alone, is not scanned again; any other holding a CR
  // is scanned for mixed line ends outside quotes. Line numbers (and the count of LFs) only for the files
  // that need them.
  // The scans go over parts of the file side by side: a large file is read at the disk's (or the page cache's)
  // speed, not at one core's.
  qint64 size = text.size();
  std::optional<LineScan> scanned;
  // With a line scan made elsewhere, the byte scan alone reads the file meanwhile.
  if (bytes && lines_of_) {
    *bytes = scan_file_bytes(read_path_);
    scanned = lines_of_(read_path_);
    if (!scanned) scanned = scan_lines(read_path_, size, long_bytes, too_long_bytes);
  } else {
    if (lines_of_) scanned = lines_of_(read_path_);
    if (!scanned) scanned = scan_lines(read_path_, size, long_bytes, too_long_bytes, bytes);
  }
  if (!scanned) return false;
  bool bytes_kept = bytes != nullptr && !bytes->all.failed;
  // Zero bytes first met beyond the part that tells binary data from text are removed as well.
  if (scanned->nul && !without_nul_) {
    drop_nul_bytes(true);
    bytes_kept = false;
    text.close();
    text.setFileName(read_path_);
    if (!text.open(QIODevice::ReadOnly)) return false;
    size = text.size();
    scanned = scan_lines(read_path_, size, long_bytes, too_long_bytes);
    if (!scanned) return false;
  }
  const LineScan& s = *scanned;
  marks_ = s.marks;
  not_utf8_ = s.not_utf8;
  std::vector<char> buf(static_cast<size_t>(CHUNK));
  if (s.long_at >= 0) long_line_ = 1 + lines_before(text, buf, s.long_at);
  if (s.too_long_at >= 0) too_long_line_ = 1 + lines_before(text, buf, s.too_long_at);
  if (s.cr == 0 || too_long_line_ > 0) return bytes_kept;
  const qint64 lf = bytes_kept ? bytes->all.lfs : count_lfs(read_path_, size);
  if (lf < 0) return bytes_kept;
  if ((s.cr == s.crlf && s.crlf == lf) || (s.crlf == 0 && lf == 0)) return bytes_kept;
  if (!has_mixed_line_ends(text)) return bytes_kept;
  normalised_ = normalised_copy(text, path);
  read_path_ = normalised_->fileName();
  return false;
}

TextInput::~TextInput() = default;

bool TextInput::looks_binary(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.peek(BINARY_PROBE);
  const qsizetype zeros = head.count('\0');
  if (zeros == 0) return false;
  // UTF-16 of a script beyond Latin has few zero bytes and many bytes below 0x20.
  if (bomless_utf16(f)) return false;
  // Control bytes other than tabs and line ends are rare in text and common in binary data.
  const qsizetype controls = std::count_if(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u > 0 && u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f;
  });
  if (controls * 20 > head.size()) return true;
  // A few bytes of text around a zero byte (`x\0y`) tell nothing by shares: they are text when something
  // printable is left.
  if (head.size() < TINY_TEXT)
    return std::none_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
  if (!head.contains('\n') && !head.contains('\r')) return true;
  return zeros * 10 > head.size();
}

bool TextInput::likely_read_as_it_is(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || bom_of(f.peek(4)) || bomless_utf16(f)) return false;
  const QByteArray head = f.peek(BINARY_PROBE);
  if (head.contains('\0')) return false;
  return !holds_stray_bytes(head.constData(), head.constData() + head.size()) || reads_as_latin1(head);
}

// A text file with a few zero bytes: they are dropped (the engine refuses them). `anywhere`: the whole file was
// found to hold them, not only its first part.
void TextInput::drop_nul_bytes(bool anywhere) {
  QFile text(read_path_);
  if (!text.open(QIODevice::ReadOnly)) return;
  if ((!anywhere && !text.peek(BINARY_PROBE).contains('\0')) || looks_binary(read_path_)) return;
  QList<qint64> lines;
  qint64 count = 0;
  without_nul_ = copy_without_nul(text, read_path_, lines, count);
  read_path_ = without_nul_->fileName();
  QStringList numbers;
  for (const qint64 l : lines) numbers << QString::number(l);
  notes_ << (count == 1 ? QStringLiteral("1 zero byte (NUL) was removed from the values: line %1").arg(numbers.first())
                        : QStringLiteral("%1 zero bytes (NUL) were removed from the values: %2 %3")
                              .arg(count)
                              .arg(lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                   numbers.join(QStringLiteral(", "))));
}

bool TextInput::convert_from_detected_encoding() {
  if (converted_ || latin1_) return false;
  auto [scanned, encoding] = scan_and_detect(read_path_, encoding_);
  if (scanned.all.failed) return false;
  return convert(std::move(scanned), encoding);
}

bool TextInput::convert(FileBytes scanned, QByteArray encoding) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const ByteScan& bytes = scanned.all;
  // UTF-8 text with a few bytes of another encoding stays UTF-8: only those bytes are read as a single-byte
  // encoding, and their lines are named. Few: no more than its UTF-8 characters (text of a single-byte encoding
  // holds next to none, as its bytes above 0x7F seldom form one).
  if (bytes.stray > 0 && bytes.utf8_chars >= bytes.stray) {
    // Lines whose bytes are Shift-JIS letters: read so on strong evidence, else named as no UTF-8.
    const ShiftJisLines japanese =
        bytes.stray_lines.size() >= 2 ? shift_jis_lines(read_path_) : ShiftJisLines{0, {}, false};
    const QString japanese_lines =
        lines_list(japanese.first) +
        (japanese.lines > 10 ? QStringLiteral(" and %1 more").arg(japanese.lines - 10) : QString());
    if (japanese.all && japanese.lines >= SHIFT_JIS_EVIDENCE_LINES) {
      auto copy = temp_copy(read_path_);
      if (write_shift_jis_lines(read_path_, *copy, read_path_)) {
        use_converted(std::move(copy), false);
        stray_codec_ = QStringLiteral("cp932 lines");
        notes_ << QStringLiteral(
                      "the text is UTF-8 except for %1, which were read as Shift-JIS (Japanese), in which their bytes "
                      "beyond ASCII are letters")
                      .arg(japanese_lines);
        return true;
      }
    }
    auto copy = temp_copy(read_path_);
    write_converted(read_path_, scanned, cp1252_page(), true, *copy, read_path_);
    use_converted(std::move(copy), true);
    const QString name = bytes.c1 > 0 ? QStringLiteral("Windows-1252") : QStringLiteral("Latin-1 (ISO-8859-1)");
    stray_codec_ = bytes.c1 > 0 ? QStringLiteral("cp1252") : QStringLiteral("latin-1");
    if (japanese.all && japanese.lines >= 2) {
      notes_ << QStringLiteral(
                    "the text is UTF-8 except for %1, which are not UTF-8 and read as Shift-JIS (Japanese) letters; "
                    "their %2 bytes that are no UTF-8 were read as %3")
                    .arg(japanese_lines)
                    .arg(bytes.stray)
                    .arg(name);
      return true;
    }
    notes_ << (bytes.stray == 1 ? QStringLiteral("the text is UTF-8 except for 1 byte, which was read as %1: %2")
                                      .arg(name, lines_list(bytes.stray_lines))
                                : QStringLiteral("the text is UTF-8 except for %1 bytes, which were read as %2: %3%4")
                                      .arg(bytes.stray)
                                      .arg(name, lines_list(bytes.stray_lines),
                                           bytes.stray_lines.size() == 10 ? QStringLiteral(" and more") : QString()));
    return true;
  }
  // uchardet names no encoding, UTF-8 (which the engine refused) or a Latin alphabet that iconv refuses:
  // every byte is a character of Windows-1252, and of Latin-1 where that has none; a file without the bytes
  // 0x80-0x9F reads alike in both and is named Latin-1. Decided over the whole file, not only the part
  // uchardet reads. A handful of bytes beyond ASCII is no evidence for another code page ("Jos\xe9" reads as
  // many): such text is Windows-1252 too, unless its bytes stand in runs, as the words of a script beyond Latin.
  const bool single_byte = encoding.isEmpty() || encoding == "UTF-8" || encoding == "ASCII" ||
                           encoding == "ISO-8859-1" || encoding == "WINDOWS-1252";
  // Letters of another Latin alphabet stand alone between ASCII ones, as Windows-1252's do: they take many.
  const bool runs = bytes.in_runs * 10 >= bytes.stray * 9;
  const bool strong = (bytes.stray >= RUN_EVIDENCE_BYTES && runs) ||
                      (bytes.stray >= STRONG_EVIDENCE_BYTES && beyond_latin(encoding)) ||
                      bytes.stray >= LATIN_EVIDENCE_BYTES;
  // The text converted from `name`: a single-byte code page byte by byte in parts side by side (its ASCII kept, so
  // the scan's marks still hold), any other by iconv. False when the text is not valid in it.
  auto convert = [&](const QByteArray& name) {
    auto copy = temp_copy(read_path_);
    if (const std::optional<CodePage> page = single_byte_page(name)) {
      if (!write_converted(read_path_, scanned, *page, false, *copy, read_path_)) return false;
      use_converted(std::move(copy), true);
      return true;
    }
    if (!iconv_copy(in, name, *copy, read_path_)) return false;
    use_converted(std::move(copy), false);
    return true;
  };
  // Central European text, whatever uchardet says of a few lines: the Latin page whose reading fits its words best.
  QByteArray head;
  if (QFile h(read_path_); !beyond_latin(encoding) && h.open(QIODevice::ReadOnly)) head = h.read(FIT_HEAD_BYTES);
  const LatinPage fit = beyond_latin(encoding) ? LatinPage::WESTERN : latin_page_by_fit(bytes, head, encoding);
  auto read_central = [&](const char* page, const QString& codec, const QString& named) {
    if (!convert(page)) return false;
    codec_ = codec;
    notes_ << QStringLiteral(
                  "the text is not UTF-8 and was read as %1 (Central European), in which its bytes beyond ASCII are "
                  "letters: %2")
                  .arg(named, lines_list(bytes.stray_lines));
    return true;
  };
  if (fit == LatinPage::LATIN2 &&
      read_central("ISO-8859-2", QStringLiteral("iso-8859-2"), QStringLiteral("ISO-8859-2")))
    return true;
  if (fit == LatinPage::CP1250 &&
      read_central("WINDOWS-1250", QStringLiteral("windows-1250"), QStringLiteral("Windows-1250")))
    return true;
  // Another Latin alphabet's code page, named for letters Windows-1252 holds too (`Zürich`, `Århus`), is Windows-1252.
  const std::optional<CodePage> latin_page =
      beyond_latin(encoding) ? std::nullopt : single_byte_page(encoding.isEmpty() ? "ASCII" : encoding);
  const bool western_letters = latin_page && !letters_only_in(*latin_page, bytes, cp1252_page());
  if (single_byte || !strong || western_letters || !convert(encoding)) {
    // Without the bytes 0x80-0x9F, Windows-1252 reads as Latin-1, which the engine reads itself: no copy.
    if (bytes.all_c1() > 0) {
      auto copy = temp_copy(read_path_);
      write_converted(read_path_, scanned, cp1252_page(), false, *copy, read_path_);
      use_converted(std::move(copy), true);
    } else {
      latin1_ = true;
    }
    encoding = bytes.all_c1() > 0 ? "WINDOWS-1252" : "ISO-8859-1";
    codec_ = QString::fromLatin1(encoding).toLower();
    notes_ << QStringLiteral("the text is not UTF-8 and was read as %1").arg(encoding_display_name(encoding));
    return true;
  }
  // iconv's names that Python's codecs spell otherwise.
  codec_ = encoding == "MAC-CENTRALEUROPE" ? QStringLiteral("mac_latin2") : QString::fromLatin1(encoding).toLower();
  notes_ << QStringLiteral("the text is not UTF-8 and was read as %1, which its %2 bytes beyond ASCII fit as a whole")
                .arg(encoding_display_name(encoding))
                .arg(bytes.stray);
  return true;
}

void TextInput::use_converted(std::unique_ptr<QTemporaryFile> copy, bool ascii_kept) {
  converted_ = std::move(copy);
  // The quote marks, '#' lines and exponents are ASCII: a copy that keeps its ASCII bytes holds those of the text.
  if (!ascii_kept) marks_ = QuoteMarks{};
  read_path_ = converted_->fileName();
}

}  // namespace tavrixcore::engine
