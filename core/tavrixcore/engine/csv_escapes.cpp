#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/util/safe_write.h"

// Line breaks inside values that a dump writes as a backslash before the line end (MySQL's `SELECT ... INTO
// OUTFILE`), where CSV writers quote the value instead.

namespace tavrixcore::engine {

namespace {

// Whether a line (without its line end) ends in a backslash that escapes the line end: an odd number of them.
bool escaped_end(const QByteArray& line) {
  qsizetype n = 0;
  while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

QByteArray body_of(QByteArray line, QByteArray* ending) {
  while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
    ending->prepend(line.back());
    line.chop(1);
  }
  return line;
}

// Whether a line past the first `first` lines ends so, by the whole file's scan: a record of fewer fields than the rows
// right before another such, the two of no more fields than the rows together (a value's line breaks split a record
// so), whose first line ends in the backslash. Only those lines are read.
bool ends_escaped_past(const QuoteScan& scan, const QString& path, qsizetype width, qsizetype first) {
  if (!scan.read || scan.quotes > 0) return false;
  QHash<qint64, qint64> short_lines;  // line: its fields
  for (auto it = scan.first_lines_by_fields.cbegin(); it != scan.first_lines_by_fields.cend(); ++it)
    if (it.key() < width)
      for (const qint64 line : it.value()) short_lines.insert(line, it.key());
  QList<qint64> at;
  for (auto it = short_lines.cbegin(); it != short_lines.cend(); ++it)
    if (it.key() > first && short_lines.contains(it.key() + 1) &&
        it.value() + short_lines.value(it.key() + 1) - 1 <= width)
      at << it.key();
  if (at.isEmpty()) return false;
  std::sort(at.begin(), at.end());
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  qint64 line_no = 1;
  qsizetype k = 0;
  QByteArray line;
  while (k < at.size()) {
    const QByteArray block = in.read(1 << 20);
    if (block.isEmpty()) break;
    qsizetype from = 0;
    while (k < at.size() && from < block.size()) {
      const qsizetype end = block.indexOf('\n', from);
      if (line_no == at[k]) line += block.mid(from, end < 0 ? -1 : end - from);
      if (end < 0) break;
      if (line_no == at[k]) {
        if (line.endsWith('\r')) line.chop(1);
        if (escaped_end(line)) return true;
        line.clear();
        ++k;
      }
      ++line_no;
      from = end + 1;
    }
  }
  return false;
}

}  // namespace

bool CsvDialect::join_escaped_line_ends(QList<QByteArray>& lines) {
  if (scan_delim_.size() != 1 || marks_.double_quote) return false;
  const QByteArray delim = scan_delim_;
  const bool in_first = std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return escaped_end(l); });
  // Most files hold no such line: nothing to join.
  if (!in_first && (scan_.records_by_fields.size() < 2 || scan_.line_ends <= lines.size())) return false;
  // The rows' width: that of most lines neither ending so nor following such a line.
  QHash<qsizetype, int> widths;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!escaped_end(lines[i]) && (i == 0 || !escaped_end(lines[i - 1])))
      ++widths[split_fields(lines[i], delim, '\0').size()];
  qsizetype width = 0;
  for (auto it = widths.cbegin(); it != widths.cend(); ++it)
    if (it.value() > widths.value(width)) width = it.key();
  if (width < 2) return false;
  // In the first lines, every line that ends so joins the next into a record of the rows' width.
  int found = 0;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (!escaped_end(lines[i])) continue;
    QByteArray record = lines[i];
    qsizetype k = i;
    while (escaped_end(record) && k + 1 < lines.size()) {
      record.chop(1);
      record += '\n' + lines[++k];
    }
    if (split_fields(record, delim, '\0').size() != width) return false;
    ++found;
    i = k;
  }
  if (found == 0 && !ends_escaped_past(scan_, read_path_, width, lines.size())) return false;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  QList<qint64> joined;
  qint64 line_no = 0;
  while (!in.atEnd()) {
    QByteArray ending;
    QByteArray record = body_of(in.readLine(), &ending);
    const qint64 first = ++line_no;
    if (!escaped_end(record) && !record.contains('"')) {
      SafeWrite::put_temp(*out, record + ending);
      continue;
    }
    while (escaped_end(record) && !in.atEnd()) {
      record.chop(1);
      ending.clear();
      record += '\n' + body_of(in.readLine(), &ending);
      ++line_no;
    }
    if (line_no > first) joined << first;
    // A field with a line break (or a quote mark) quoted, so that the engine reads them as text; the others as
    // written, a dump's \N among them.
    QList<QByteArray> fields = split_fields(record, delim, '\0');
    for (QByteArray& f : fields)
      if (f.contains('\n') || f.contains('"')) f = '"' + f.replace("\"", "\"\"") + '"';
    SafeWrite::put_temp(*out, fields.join(delim) + ending);
  }
  SafeWrite::finish_temp(*out);
  in.close();
  repaired_ = std::move(out);
  read_path_ = path_ = repaired_->fileName();
  marks_.double_quote = true;
  escaped_line_ends_ = true;
  scan_ = scan_quoting(read_path_, delim[0], '"', scan_line_);
  lines = first_records();
  notes_ << (joined.size() == 1
                 ? QStringLiteral("1 line break written as \"\\\" before the line end was read as a line "
                                  "break in its value: %1")
                 : QStringLiteral("%1 line breaks written as \"\\\" before the line end were read as "
                                  "line breaks in their values: %2")
                       .arg(joined.size()))
                .arg(lines_text(joined));
  return true;
}

}  // namespace tavrixcore::engine
