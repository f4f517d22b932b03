#include "tavrixcore/engine/text_input.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine {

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

std::unique_ptr<QTemporaryFile> temp_copy(const QString& source) {
  auto f =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!f->open()) throw Error(QStringLiteral("Cannot read %1: no temporary copy could be written").arg(source));
  return f;
}

void write_all(QTemporaryFile& out, const QByteArray& bytes, const QString& source) {
  if (out.write(bytes) != bytes.size())
    throw Error(QStringLiteral("Cannot read %1: no temporary copy could be written").arg(source));
}

// Line ends outside double quotes, as a streaming scanner over chunks.
struct LineEnds {
  bool in_quotes = false, pending_cr = false;
  qint64 lf = 0, crlf = 0, cr = 0;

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
      if (c == '"') {
        in_quotes = !in_quotes;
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
  copy->flush();
  return copy;
}

// Carriage returns, CRLF pairs and the starts of the first lines over each limit (-1 for none).
struct LineScan {
  qint64 cr = 0, crlf = 0, long_at = -1, too_long_at = -1;
};

// Line lengths and line ends by memchr and memrchr, a few calls per chunk: the limits are longer than a
// chunk, so only a line that crosses chunk borders can exceed them.
LineScan scan_lines(QFile& text, std::vector<char>& buf, qint64 long_bytes, qint64 too_long_bytes) {
  static_assert(CHUNK <= 2000000, "a line inside one chunk must stay within the limits");
  LineScan s;
  qint64 offset = 0, line_start = 0;
  bool cr_at_end = false;  // the previous chunk ended in CR
  auto check = [&](qint64 length) {
    if (long_bytes > 0 && s.long_at < 0 && length > long_bytes) s.long_at = line_start;
    if (too_long_bytes > 0 && s.too_long_at < 0 && length > too_long_bytes) s.too_long_at = line_start;
  };
  for (;;) {
    const qint64 n = text.read(buf.data(), CHUNK);
    if (n <= 0) break;
    const char* begin = buf.data();
    const char* end = begin + n;
    if (cr_at_end && *begin == '\n') ++s.crlf;
    for (const char* p = begin; p < end; ++p) {
      p = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
      if (!p) break;
      ++s.cr;
      if (p + 1 < end && p[1] == '\n') ++s.crlf;
    }
    cr_at_end = end[-1] == '\r';
    if (const char* first = static_cast<const char*>(memchr(begin, '\n', static_cast<size_t>(n)))) {
      check(offset + (first - begin) - line_start);
      const char* last = static_cast<const char*>(memrchr(begin, '\n', static_cast<size_t>(n)));
      line_start = offset + (last - begin) + 1;
    }
    offset += n;
    check(offset - line_start);
  }
  return s;
}

// The count of LFs before byte upto (in the whole file for -1).
qint64 lines_before(QFile& text, std::vector<char>& buf, qint64 upto) {
  text.seek(0);
  qint64 count = 0, at = 0;
  for (;;) {
    const qint64 n = text.read(buf.data(), CHUNK);
    if (n <= 0) break;
    const char* end = buf.data() + (upto >= 0 ? std::min(n, upto - at) : n);
    for (const char* p = buf.data(); p < end; ++p) {
      p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!p) break;
      ++count;
    }
    at += n;
    if (upto >= 0 && at >= upto) break;
  }
  return count;
}

bool has_mixed_line_ends(QFile& text) {
  text.seek(0);
  LineEnds scan;
  while (!text.atEnd()) {
    const QByteArray chunk = text.read(CHUNK);
    scan.feed(chunk.constData(), chunk.size(), nullptr);
  }
  scan.finish();
  return scan.mixed();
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
  copy->flush();
  return copy;
}

}  // namespace

TextInput::TextInput(const QString& path, bool delimited, qint64 long_bytes, qint64 too_long_bytes) : read_path_(path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return;
  if (const auto bom = bom_of(in.peek(4))) {
    transcoded_ = transcoded_copy(in, *bom, path);
    read_path_ = transcoded_->fileName();
    notes_ << QStringLiteral("the text was converted from %1 to UTF-8 (the file starts with its byte-order mark)")
                  .arg(QLatin1String(bom->name));
  }
  if (!delimited) return;
  QFile text(read_path_);
  if (!text.open(QIODevice::ReadOnly)) return;
  // A file whose every line ends in LF alone, or in CRLF alone, is not scanned again; any other holding a CR
  // is scanned for mixed line ends outside quotes. Line numbers (and the count of LFs) only for the files
  // that need them.
  std::vector<char> buf(static_cast<size_t>(CHUNK));
  const LineScan s = scan_lines(text, buf, long_bytes, too_long_bytes);
  if (s.long_at >= 0) long_line_ = 1 + lines_before(text, buf, s.long_at);
  if (s.too_long_at >= 0) too_long_line_ = 1 + lines_before(text, buf, s.too_long_at);
  if (s.cr == 0 || too_long_line_ > 0) return;
  const qint64 lf = lines_before(text, buf, -1);
  if ((s.cr == s.crlf && s.crlf == lf) || (s.crlf == 0 && lf == 0)) return;
  if (!has_mixed_line_ends(text)) return;
  normalised_ = normalised_copy(text, path);
  read_path_ = normalised_->fileName();
}

TextInput::~TextInput() = default;

bool TextInput::json_deeper_than(const QString& path, int max_depth) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  bool in_string = false, escaped = false;
  int depth = 0;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(CHUNK);
    for (const char c : chunk) {
      if (in_string) {
        if (escaped)
          escaped = false;
        else if (c == '\\')
          escaped = true;
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        if (++depth > max_depth) return true;
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
    }
  }
  return false;
}

}  // namespace tavrixcore::engine
