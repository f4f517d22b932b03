#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

// A file that quotes no value but holds a quote mark opening one (a database dump's text, `"Smith, J`): its quote
// marks are text, as written.
namespace tavrixcore::engine {

namespace {

// The lines of a text fed in chunks, each whole line told whether a quote opens one of its fields: counted in `found`
// (its lines 1-based from the text's first); `closed` where a later quote mark on such a line may close it (`"abc"def`:
// the quoting decides that row, and the file is not one of text quotes).
struct LoneLines {
  LoneQuotes found;
  qint64 lines = 0;
  bool closed = false;
  QByteArray rest;  // the bytes of a line the chunks cut
  // The records read as a dump by their fields: a line whose end a backslash escapes joins the next, a separator so
  // escaped is text. `open` holds such a record's lines so far.
  QMap<qint64, qint64> dump_widths;
  QByteArray open;
  bool opened = false;

  // `fields`: the line's fields split at every separator, a record's as well where no backslash escapes one.
  void dump_record(const char* p, qsizetype n, char delim, qint64 fields) {
    if (!opened && !std::memchr(p, '\\', static_cast<size_t>(n))) {
      ++dump_widths[fields];
      return;
    }
    QByteArray record = opened ? open + '\n' + QByteArray(p, n) : QByteArray(p, n);
    opened = escaped_end(record);
    if (opened) {
      record.chop(1);
      open = std::move(record);
      return;
    }
    open.clear();
    ++dump_widths[dump_fields(record, delim).size()];
  }

  void take(const char* p, qsizetype n, char delim, char quote) {
    ++lines;
    if (n > 0 && p[n - 1] == '\r') --n;
    const char* end = p + n;
    bool lone = false;
    qint64 fields = 0;
    for (const char* field = p; field <= end; ++fields) {
      const char* stop = static_cast<const char*>(std::memchr(field, delim, static_cast<size_t>(end - field)));
      if (!stop) stop = end;
      if (stop > field && *field == quote) {
        if (std::memchr(field + 1, quote, static_cast<size_t>(end - field - 1))) {
          closed = true;
          return;
        }
        lone = true;
      }
      field = stop + 1;
    }
    dump_record(p, n, delim, fields);
    if (!lone) return;
    if (found.count == 0) found.fields = fields;
    if (fields != found.fields) found.one_width = false;
    if (found.lines.size() < LoneQuotes::KEPT_LINES) found.lines << lines;
    ++found.count;
  }
  void feed(const char* p, qint64 n, char delim, char quote) {
    if (closed) return;
    const char* end = p + n;
    if (!rest.isEmpty()) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(n)));
      if (!nl) {
        rest.append(p, n);
        return;
      }
      rest.append(p, nl - p);
      take(rest.constData(), rest.size(), delim, quote);
      rest.clear();
      p = nl + 1;
    }
    while (!closed) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      take(p, nl - p, delim, quote);
      p = nl + 1;
    }
    if (!closed && p < end) rest = QByteArray(p, end - p);
  }
  // The text's end: a last line without a line end is taken (`whole`), else left out as cut.
  void finish(bool whole, char delim, char quote) {
    if (!closed && whole && !rest.isEmpty()) take(rest.constData(), rest.size(), delim, quote);
    rest.clear();
    if (opened) ++dump_widths[dump_fields(open, delim).size()];
    opened = false;
  }
};

}  // namespace

std::optional<LoneQuotes> lone_quotes_of(const QString& path, char delim, char quote, qint64 max_bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  LoneLines lines;
  qint64 read = 0;
  while (!f.atEnd() && !lines.closed && (max_bytes < 0 || read < max_bytes)) {
    const QByteArray block = f.read(max_bytes < 0 ? 1 << 20 : std::min<qint64>(1 << 20, max_bytes - read));
    if (block.isEmpty()) break;
    read += block.size();
    lines.feed(block.constData(), block.size(), delim, quote);
  }
  lines.finish(f.atEnd(), delim, quote);
  if (lines.closed) return std::nullopt;
  return lines.found;
}

bool CsvDialect::take_lone_quotes(const QByteArray& delim, char q) {
  if (q != '"' || delim.size() != 1 || !scan_.read || scan_comment_ != 0 || !left_out_.isEmpty()) return false;
  // A quote that its line closes, or many that open fields, most often stand in the first lines: told there before the
  // whole file is read again. Many of them: most rows break the quoting, and the read keeps their quote marks anyway.
  // A file no longer than those lines is told by the one reading below alone.
  constexpr qint64 HEAD = 1 << 20;
  if (QFileInfo(read_path_).size() > HEAD) {
    const std::optional<LoneQuotes> head = lone_quotes_of(read_path_, delim[0], q, HEAD);
    if (!head || head->count > LoneQuotes::KEPT_LINES) return false;
  }
  // Read with no quote, the records keep one width, but for a title or a footer line; the same reading of each of the
  // scan's parts (each begun after a line end) tells their lines' quote marks.
  std::vector<LoneLines> parts;
  QList<qint64> bounds;
  const PartsSink sink{[&](const QList<qint64>& starts) {
                         bounds = starts;
                         parts.assign(static_cast<size_t>(std::max<qsizetype>(0, starts.size() - 1)), LoneLines());
                       },
                       [&](qsizetype part, qint64 offset, const char* bytes, qint64 n) {
                         LoneLines& lines = parts[static_cast<size_t>(part)];
                         lines.feed(bytes, n, delim[0], q);
                         if (offset + n >= bounds[part + 1]) lines.finish(part + 2 == bounds.size(), delim[0], q);
                       }};
  QuoteScan under = scan_quoting_with(read_path_, delim[0], '\0', scan_line_, sink);
  LoneQuotes lone;
  qint64 lines_before = 0;
  for (const LoneLines& part : parts) {
    if (part.closed) return false;
    if (part.found.count > 0) {
      if (lone.count == 0) lone.fields = part.found.fields;
      if (!part.found.one_width || part.found.fields != lone.fields) lone.one_width = false;
      for (const qint64 line : part.found.lines)
        if (lone.lines.size() < LoneQuotes::KEPT_LINES) lone.lines << lines_before + line;
      lone.count += part.found.count;
    }
    lines_before += part.lines;
  }
  if (lone.count == 0 || lone.count > LoneQuotes::KEPT_LINES) return false;
  if (!under.read || under.quoted_fields > 0 || under.open_at_end || under.usual_width() == 0 || !lone.one_width ||
      lone.fields != under.usual_width())
    return false;
  // A few records of another width: a title, a footer, a comment line. A dump's escaped line ends and separators
  // leave its records of one width, and are joined so after.
  qint64 others = 0;
  for (const LoneLines& part : parts)
    for (auto it = part.dump_widths.cbegin(); it != part.dump_widths.cend(); ++it)
      if (it.key() != under.usual_width()) others += it.value();
  if (others > 3) return false;
  scan_ = std::move(under);
  scan_quote_ = '\0';
  lone_quotes_ = std::move(lone);
  return true;
}

QString CsvDialect::lone_quotes_note() const {
  const qint64 n = lone_quotes_->count;
  const QString lines = lines_text(lone_quotes_->lines, n);
  if (n == 1)
    return QStringLiteral(
               "1 value begins with a quote mark that nothing closes; the file quotes no value, so the quote mark was "
               "kept as written: %1")
        .arg(lines);
  return QStringLiteral(
             "%1 values begin with a quote mark that nothing closes; the file quotes no value, so the quote marks "
             "were kept as written: %2")
      .arg(n)
      .arg(lines);
}

}  // namespace tavrixcore::engine
