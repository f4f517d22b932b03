#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/util/safe_write.h"

// Line breaks and separators inside values that a dump writes with a backslash before them (MySQL's `SELECT ... INTO
// OUTFILE`), where CSV writers quote the value instead; and quote marks inside quoted values so written (R's
// write.table), where CSV writers double them.

namespace tavrixcore::engine {

// Whether a line (without its line end) ends in a backslash that escapes the line end: an odd number of them.
bool escaped_end(const QByteArray& line) {
  qsizetype n = 0;
  while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

namespace {

// Whether a backslash escapes the character at `at`: an odd number of them right before it.
bool escaped_at(const QByteArray& line, qsizetype at) {
  qsizetype n = 0;
  while (n < at && line[at - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

// Whether a separator in the line has a backslash before it so: a separator in its value.
bool escaped_separator(const QByteArray& line, char delim) {
  for (qsizetype i = line.indexOf(delim); i >= 0; i = line.indexOf(delim, i + 1))
    if (escaped_at(line, i)) return true;
  return false;
}

bool escaped(const QByteArray& line, char delim) { return escaped_end(line) || escaped_separator(line, delim); }

}  // namespace

// A dump's record split into fields: a separator a backslash escapes is text in its value, without the backslash. A
// value `wrap` opens and closes (right before a separator or the record's end) keeps its separators as written.
QList<QByteArray> dump_fields(const QByteArray& record, char delim, char wrap) {
  QList<QByteArray> fields{QByteArray()};
  qsizetype from = 0;
  for (qsizetype i = record.indexOf(delim); i >= 0; i = record.indexOf(delim, i + 1)) {
    if (wrap != '\0' && fields.back().isEmpty() && from < record.size() && record[from] == wrap) {
      qsizetype close = from + 1;
      while ((close = record.indexOf(wrap, close)) >= 0 && close + 1 < record.size() && record[close + 1] != delim)
        ++close;
      if (close > i) {
        i = close + 1;
        if (i >= record.size()) break;
      }
    }
    if (escaped_at(record, i)) {
      fields.back() += record.mid(from, i - 1 - from) + delim;
    } else {
      fields.back() += record.mid(from, i - from);
      fields << QByteArray();
    }
    from = i + 1;
  }
  fields.back() += record.mid(from);
  return fields;
}

namespace {

QByteArray body_of(QByteArray line, QByteArray* ending) {
  while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
    ending->prepend(line.back());
    line.chop(1);
  }
  return line;
}

// Whether a line past the first `first` lines ends so, by the whole file's scan: a record of fewer fields than the rows
// right before another such, the two of no more fields than the rows together (a value's line breaks split a record
// so), whose first line ends in the backslash; or one whose first line so ends and whose two lines hold the rows'
// fields once a value apostrophes wrap keeps its separators (`'first\` over `second, 2'`), `*wrap` then the
// apostrophe; or a record of more fields than the rows that holds the fields of a row once its escaped separators are
// read as text. Only those lines are read.
bool ends_escaped_past(const QuoteScan& scan, const QString& path, char delim, qsizetype width, qsizetype first,
                       char* wrap) {
  if (!scan.read || scan.quoted_fields > 0 || scan.open_at_end) return false;
  QHash<qint64, qint64> short_lines;  // line: its fields
  QSet<qint64> long_lines;
  for (auto it = scan.first_lines_by_fields.cbegin(); it != scan.first_lines_by_fields.cend(); ++it)
    for (const qint64 line : it.value())
      if (it.key() < width)
        short_lines.insert(line, it.key());
      else if (it.key() > width && line > first)
        long_lines.insert(line);
  QSet<qint64> pairs, wrapped;  // first lines of two read together
  for (auto it = short_lines.cbegin(); it != short_lines.cend(); ++it) {
    if (it.key() <= first) continue;
    if (short_lines.contains(it.key() + 1) && it.value() + short_lines.value(it.key() + 1) - 1 <= width)
      pairs.insert(it.key());
    else
      wrapped.insert(it.key());
  }
  QList<qint64> at(long_lines.cbegin(), long_lines.cend());
  for (const qint64 line : pairs) at << line;
  for (const qint64 line : wrapped) at << line << line + 1;
  if (at.isEmpty()) return false;
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QHash<qint64, QByteArray> text;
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
        text.insert(line_no, line);
        line.clear();
        ++k;
      }
      ++line_no;
      from = end + 1;
    }
  }
  if (!line.isEmpty() && k < at.size()) text.insert(line_no, line);  // the last line, with no line end
  for (auto it = text.cbegin(); it != text.cend(); ++it) {
    if (long_lines.contains(it.key()) && escaped_separator(it.value(), delim) &&
        dump_fields(it.value(), delim).size() == width)
      return true;
    if (pairs.contains(it.key()) && escaped_end(it.value())) return true;
  }
  for (const qint64 l : wrapped) {
    const QByteArray top = text.value(l);
    if (!escaped_end(top) || !text.contains(l + 1)) continue;
    if (dump_fields(top.chopped(1) + '\n' + text.value(l + 1), delim, '\'').size() == width) {
      *wrap = '\'';
      return true;
    }
  }
  return false;
}

// The lines (1-based) that hold a quote mark `q` a backslash escapes inside a quoted value: their count, and the first
// of them in `lines`. None where a quoted value doubles a quote mark instead, as the other rule writes it.
qint64 lines_of_escaped_quotes(const QString& path, char delim, char q, QList<qint64>& lines) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return 0;
  enum { START, UNQUOTED, QUOTED, ESCAPED, CLOSED } state = START;
  qint64 line = 1, count = 0, last = 0;
  for (QByteArray block = in.read(1 << 20); !block.isEmpty(); block = in.read(1 << 20))
    for (const char c : block) {
      const bool end = c == '\n' || c == '\r';
      switch (state) {
        case QUOTED:
          state = c == '\\' ? ESCAPED : c == q ? CLOSED : QUOTED;
          break;
        case ESCAPED:
          if (c == q && last != line) {
            last = line;
            if (count++ < ColumnValues::FIRST_LINES) lines << line;
          }
          state = QUOTED;
          break;
        case CLOSED:
          if (c == q) return 0;  // a doubled quote mark inside the value
          state = c == delim || end ? START : UNQUOTED;
          break;
        case START:
          state = c == q ? QUOTED : c == delim || end ? START : UNQUOTED;
          break;
        case UNQUOTED:
          if (c == delim || end) state = START;
          break;
      }
      if (c == '\n') ++line;
    }
  return count;
}

// A line read as one record where a quoted value writes a quote mark `q` inside it with a backslash before it (`\"`)
// and doubles it elsewhere (`""`): the line with each such one doubled, or empty where the line reads no such way
// (a value left open, or text after a closing quote) or holds none. `*open`: a value is left open at its end.
QByteArray doubled_backslash_quotes(const QByteArray& line, char delim, char q, bool* open = nullptr) {
  if (open) *open = false;
  QByteArray out;
  bool field_start = true, quoted = false, any = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (!quoted) {
      if (field_start && c == q) {
        quoted = true;
        field_start = false;
      } else {
        field_start = c == delim;
      }
      out += c;
      continue;
    }
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == q) {
      out += q;
      out += q;
      ++i;
      any = true;
      continue;
    }
    if (c == q && i + 1 < line.size() && line[i + 1] == q) {
      out += q;
      out += q;
      ++i;
      continue;
    }
    out += c;
    if (c == q) {
      quoted = false;
      if (i + 1 < line.size() && line[i + 1] != delim) return {};
    }
  }
  if (open) *open = quoted;
  return any && !quoted ? out : QByteArray();
}

// The record that begins with line `raw` read so: the lines below it joined on while a value it opens stays open
// (a line break inside it), at most `max_lines` lines; else `raw` alone, the file back where it was. The escaped
// quote mark may stand on any of its lines.
QByteArray record_over_backslash_quotes(QFile& in, const QByteArray& raw, char delim, char q, qint64* lines) {
  constexpr int max_lines = 50;
  *lines = 1;
  if (!raw.contains(q) || !raw.endsWith('\n')) return raw;
  QByteArray ending;
  bool open = false;
  doubled_backslash_quotes(body_of(raw, &ending), delim, q, &open);
  if (!open) return raw;
  const qint64 back = in.pos();
  QByteArray record = raw;
  for (qint64 n = 2; n <= max_lines && !in.atEnd(); ++n) {
    record += in.readLine();
    ending.clear();
    doubled_backslash_quotes(body_of(record, &ending), delim, q, &open);
    if (!open) {
      *lines = n;
      return record;
    }
  }
  in.seek(back);
  return raw;
}

}  // namespace

bool CsvDialect::join_escaped_line_ends(QList<QByteArray>& lines) {
  // Double quotes only as text inside unquoted values (`say "hi"`, as a dump writes them) or opening a value that
  // nothing closes (read with no quote) leave the records its lines.
  const bool quotes_inside = scan_.read && !scan_stale_ && scan_.quoted_fields == 0 && !scan_.open_at_end &&
                             scan_.breaks == scan_.quotes_in_fields && (scan_quote_ == '"' || lone_quotes_);
  if (scan_delim_.size() != 1 || escaped_line_ends_ || (marks_.double_quote && !quotes_inside)) return false;
  const QByteArray delim = scan_delim_;
  const char d = delim[0];
  const bool in_first = std::any_of(lines.cbegin(), lines.cend(), [d](const QByteArray& l) { return escaped(l, d); });
  // Most files hold no such line: nothing to join.
  if (!in_first && (scan_.records_by_fields.size() < 2 || scan_.line_ends <= lines.size())) return false;
  // The rows' width: that of most lines neither ending so nor following such a line.
  QHash<qsizetype, int> widths;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!escaped(lines[i], d) && (i == 0 || !escaped_end(lines[i - 1])))
      ++widths[split_fields(lines[i], delim, '\0').size()];
  qsizetype width = 0;
  for (auto it = widths.cbegin(); it != widths.cend(); ++it)
    if (it.value() > widths.value(width)) width = it.key();
  if (width < 2) return false;
  // In the first lines, every line that ends so joins the next into a record of the rows' width, its escaped
  // separators read as text.
  // Where a value apostrophes wrap holds a separator beside the escaped line end, so are the records split.
  const auto joined_of_width = [&](char wrap) {
    int found = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (!escaped(lines[i], d)) continue;
      if (i + 1 == lines.size() && escaped_end(lines[i])) break;  // cut by the first lines' end
      QByteArray record = lines[i];
      qsizetype k = i;
      while (escaped_end(record) && k + 1 < lines.size()) {
        record.chop(1);
        record += '\n' + lines[++k];
      }
      if (dump_fields(record, d, wrap).size() != width) return -1;
      ++found;
      i = k;
    }
    return found;
  };
  int found = joined_of_width('\0');
  const char first_wrap = found < 0 && joined_of_width('\'') > 0 ? '\'' : '\0';
  if (first_wrap != '\0') found = joined_of_width(first_wrap);
  if (found < 0) return false;
  char past_wrap = '\0';
  if (found == 0 && !ends_escaped_past(scan_, read_path_, d, width, lines.size(), &past_wrap)) return false;
  const char wrap = found == 0 ? past_wrap : first_wrap;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  QList<qint64> joined;
  QList<qint64> with_delims;
  qsizetype escaped_delims = 0;
  bool double_quoted = false;
  qint64 line_no = 0;
  while (!in.atEnd()) {
    QByteArray ending;
    QByteArray record = body_of(in.readLine(), &ending);
    const qint64 first = ++line_no;
    if (!escaped(record, d) && !record.contains('"')) {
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
    const qsizetype delims = split_fields(record, delim, wrap).size() - dump_fields(record, d, wrap).size();
    if (delims > 0) {
      with_delims << first;
      escaped_delims += delims;
    }
    // A field with a line break, a separator (or a quote mark) quoted, so that the engine reads them as text; the
    // others as written, a dump's \N among them. One apostrophes wrap stays so: the file's own quote holds it.
    QList<QByteArray> fields = dump_fields(record, d, wrap);
    for (QByteArray& f : fields) {
      if (!f.contains('\n') && !f.contains('"') && !f.contains(d)) continue;
      if (f.size() >= 2 && f.front() == '\'' && f.back() == '\'' && !f.contains('"')) continue;
      f = '"' + f.replace("\"", "\"\"") + '"';
      double_quoted = true;
    }
    SafeWrite::put_temp(*out, fields.join(delim) + ending);
  }
  SafeWrite::finish_temp(*out);
  in.close();
  repaired_ = std::move(out);
  read_path_ = path_ = repaired_->fileName();
  marks_.double_quote = marks_.double_quote || double_quoted;
  escaped_line_ends_ = true;
  scan_ = scan_quoting(read_path_, delim[0], '"', scan_line_);
  lines = first_records();
  if (!joined.isEmpty())
    notes_ << (joined.size() == 1
                   ? QStringLiteral("1 line break written as \"\\\" before the line end was read as a line "
                                    "break in its value: %1")
                   : QStringLiteral("%1 line breaks written as \"\\\" before the line end were read as "
                                    "line breaks in their values: %2")
                         .arg(joined.size()))
                  .arg(lines_text(joined));
  const QString sep = d == '\t' ? QStringLiteral("tab") : QStringLiteral("separator");
  if (!with_delims.isEmpty())
    notes_ << (escaped_delims == 1
                   ? QStringLiteral("1 %1 written as \"\\\" before it was read as a %1 in its value: %2").arg(sep)
                   : QStringLiteral("%1 %2s written as \"\\\" before them were read as %2s in their values: %3")
                         .arg(escaped_delims)
                         .arg(sep))
                  .arg(lines_text(with_delims));
  return true;
}

namespace {

// Whether the records under the escape are those of the plain rule with the widths of the records it splits gone:
// fewer widths, none new, and each width left holding as many records or more (a title or comment line above the
// header keeps its own).
bool mends_widths(const QuoteScan& plain, const QuoteScan& under) {
  if (under.records_by_fields.size() >= plain.records_by_fields.size()) return false;
  for (auto it = under.records_by_fields.cbegin(); it != under.records_by_fields.cend(); ++it)
    if (it.value() < plain.records_by_fields.value(it.key())) return false;
  return true;
}

}  // namespace

bool CsvDialect::settle_backslash_escape(const QuoteScan& plain, char delim, char q) {
  // A quote mark that closes a value where a backslash escapes it leaves text after it: no such break, no such escape.
  // But for one right before a line end (`"a \"` over `b",2`): the value reads closed there, and the quote mark that
  // closes it stands in an unquoted field, the record split in two; the rows are of one width only under the escape.
  if (!plain.read || !left_out_.isEmpty()) return false;
  const bool broken = plain.breaks != plain.quotes_in_fields;
  if (!broken && (plain.quotes_in_fields == 0 || plain.records_by_fields.size() < 2)) return false;
  const QString note = backslash_quotes_note(delim, q);
  if (note.isEmpty()) return false;
  QuoteScan under = scan_quoting(read_path_, delim, q, scan_line_, scan_comment_, '\\');
  // Quote marks inside unquoted fields elsewhere (`12" x`) stay text, as the engine reads them.
  if (!under.engine_follows_quoting() || (!broken && !mends_widths(plain, under))) return false;
  scan_ = std::move(under);
  scan_quote_ = q;
  notes_ << note;
  return true;
}

bool CsvDialect::double_backslash_quotes(char delim, char q) {
  // Lines the file's doubled quotes leave broken, read whole where a backslash before a quote mark escapes it: the
  // copy doubles those quote marks, as the rest of the file writes them.
  if (!scan_.read || scan_.follows_quoting() || repaired_ || !left_out_.isEmpty()) return false;
  // The rows' width; in a short file a value over several lines is a record broken in many of few, so that of most
  // records will do (the copy is taken only where every record then follows the quoting).
  qint64 width = scan_.usual_width(), records = 0;
  for (const qint64 n : scan_.records_by_fields) records += n;
  if (width == 0)
    for (auto it = scan_.records_by_fields.cbegin(); it != scan_.records_by_fields.cend(); ++it)
      if (it.key() >= 2 && it.value() * 2 > records) width = it.key();
  if (width < 2) return false;
  const QByteArray delims(1, delim);
  const QByteArray backslash_quote = QByteArray("\\") + q;
  // The line with its escaped quote marks doubled, or empty where it stays as written.
  const auto mended = [&](const QByteArray& raw) {
    if (!raw.contains(backslash_quote)) return QByteArray();
    QByteArray ending;
    const QByteArray body = body_of(raw, &ending);
    bool follows = true;
    split_fields(body, delims, q, &follows);
    const QByteArray doubled = follows ? QByteArray() : doubled_backslash_quotes(body, delim, q);
    bool reads = false;
    if (doubled.isEmpty() || split_fields(doubled, delims, q, &reads).size() != width || !reads) return QByteArray();
    return doubled + ending;
  };
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Decided before any copy is written: most files hold no such line.
  bool any = false;
  qint64 lines = 1;
  while (!any && !in.atEnd())
    any = !mended(record_over_backslash_quotes(in, in.readLine(), delim, q, &lines)).isEmpty();
  if (!any || !in.seek(0)) return false;
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  QList<qint64> at;
  qint64 count = 0;
  for (qint64 line_no = 1; !in.atEnd(); line_no += lines) {
    const QByteArray raw = record_over_backslash_quotes(in, in.readLine(), delim, q, &lines);
    const QByteArray doubled = mended(raw);
    SafeWrite::put_temp(*out, doubled.isEmpty() ? raw : doubled);
    // The line of the record's first escaped quote mark, where the user looks.
    if (!doubled.isEmpty() && count++ < ColumnValues::FIRST_LINES)
      at << line_no + raw.first(raw.indexOf(backslash_quote)).count('\n');
  }
  SafeWrite::finish_temp(*out);
  if (count == 0) return false;
  QuoteScan under = scan_quoting(out->fileName(), delim, q, scan_line_);
  if (!under.follows_quoting()) return false;
  repaired_ = std::move(out);
  read_path_ = path_ = repaired_->fileName();
  scan_ = std::move(under);
  scan_quote_ = q;
  notes_ << QStringLiteral("%1 inside values were written escaped with \"\\\": %2")
                .arg(q == '\'' ? QStringLiteral("apostrophes") : QStringLiteral("quotes"), lines_text(at, count));
  return true;
}

QString CsvDialect::backslash_quotes_note(char delim, char q) const {
  QList<qint64> lines;
  const qint64 count = lines_of_escaped_quotes(read_path_, delim, q, lines);
  if (count == 0) return {};
  return QStringLiteral("%1 inside values were written escaped with \"\\\": %2")
      .arg(q == '\'' ? QStringLiteral("apostrophes") : QStringLiteral("quotes"), lines_text(lines, count));
}

// A dump writes a backslash in a value as "\\" and may write a tab or a line break as "\t" or "\n"; a file with "\N"
// need be no such dump (a Windows path holds "\n" as text), so they are kept as written and named.
void CsvDialect::note_kept_dump_escapes() {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return;
  static const QByteArray kinds = QByteArrayLiteral("\\tnr");
  QList<bool> seen(kinds.size(), false);
  QList<qint64> at;
  const qint64 first = sniff.skip + (sniff.header ? 1 : 0);
  for (qint64 line_no = 1; !in.atEnd(); ++line_no) {
    const QByteArray line = in.readLine();
    if (line_no <= first) continue;
    bool found = false;
    for (qsizetype i = line.indexOf('\\'); i >= 0 && i + 1 < line.size(); i = line.indexOf('\\', i + 1)) {
      const qsizetype k = kinds.indexOf(line[i + 1]);
      if (k < 0) continue;
      seen[k] = found = true;
      ++i;  // the escaped character is no backslash of its own
    }
    if (found) at << line_no;
  }
  if (at.isEmpty()) return;
  QStringList names;
  for (qsizetype k = 0; k < kinds.size(); ++k)
    if (seen[k]) names << QStringLiteral("\"\\%1\"").arg(QLatin1Char(kinds[k]));
  const QString listed = names.size() == 1 ? names[0]
                                           : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                 QStringLiteral(" and ") + names.back();
  notes_ << QStringLiteral("the backslash escapes %1 were kept as written, not decoded%2")
                .arg(listed, repaired_ ? QString() : QStringLiteral(": ") + lines_text(at));
}

}  // namespace tavrixcore::engine
