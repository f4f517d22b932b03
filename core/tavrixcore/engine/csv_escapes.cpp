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

}  // namespace

bool CsvDialect::join_escaped_line_ends(QList<QByteArray>& lines) {
  if (scan_delim_.size() != 1 || marks_.double_quote) return false;
  const QByteArray delim = scan_delim_;
  // Most files hold no such line: nothing to join.
  if (std::none_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return escaped_end(l); })) return false;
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
  if (found == 0) return false;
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
