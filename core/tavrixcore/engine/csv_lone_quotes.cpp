#include <QFile>
#include <cstring>

#include "tavrixcore/engine/csv_dialect.h"

// A file that quotes no value but holds a quote mark opening one (a database dump's text, `"Smith, J`): its quote
// marks are text, as written.
namespace tavrixcore::engine {

std::optional<LoneQuotes> lone_quotes_of(const QString& path, char delim, char quote) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  LoneQuotes out;
  QByteArray rest;
  qint64 line = 0;
  // A field a quote opens and may close is quoting: the file is not one of text quotes.
  auto take = [&](const char* p, qsizetype n) {
    ++line;
    if (n > 0 && p[n - 1] == '\r') --n;
    const char* end = p + n;
    bool lone = false;
    qint64 fields = 0;
    for (const char* field = p; field <= end; ++fields) {
      const char* stop = static_cast<const char*>(std::memchr(field, delim, static_cast<size_t>(end - field)));
      if (!stop) stop = end;
      // Another quote mark after it on the line may close it (`"abc"def`): the quoting decides that row.
      if (stop > field && *field == quote) {
        if (std::memchr(field + 1, quote, static_cast<size_t>(end - field - 1))) return false;
        lone = true;
      }
      field = stop + 1;
    }
    if (!lone) return true;
    if (out.count == 0) out.fields = fields;
    if (fields != out.fields) out.one_width = false;
    if (out.lines.size() < LoneQuotes::KEPT_LINES) out.lines << line;
    ++out.count;
    return true;
  };
  while (!f.atEnd()) {
    QByteArray block = f.read(1 << 20);
    if (block.isEmpty()) break;
    if (!rest.isEmpty()) block.prepend(rest);
    const char* p = block.constData();
    const char* end = p + block.size();
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      if (!take(p, nl - p)) return std::nullopt;
      p = nl + 1;
    }
    rest = QByteArray(p, end - p);
  }
  if (!rest.isEmpty() && !take(rest.constData(), rest.size())) return std::nullopt;
  return out;
}

bool CsvDialect::take_lone_quotes(const QByteArray& delim, char q) {
  if (q != '"' || delim.size() != 1 || !scan_.read || scan_comment_ != 0 || !left_out_.isEmpty()) return false;
  std::optional<LoneQuotes> lone = lone_quotes_of(read_path_, delim[0], q);
  // Many of them: most rows break the quoting, and the read keeps their quote marks anyway.
  if (!lone || lone->count == 0 || lone->count > LoneQuotes::KEPT_LINES) return false;
  // Read with no quote, the records keep one width, but for a title or a footer line.
  QuoteScan under = scan_quoting(read_path_, delim[0], '\0', scan_line_, scan_comment_);
  if (!under.read || under.quoted_fields > 0 || under.open_at_end || under.usual_width() == 0 || !lone->one_width ||
      lone->fields != under.usual_width())
    return false;
  qint64 others = 0;
  for (auto it = under.records_by_fields.cbegin(); it != under.records_by_fields.cend(); ++it)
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
