// A header of one name fewer than every row: the rows' names (R's write.table) stand in a first column of their own.
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

// `names`, the header's width, when every record but the header is one field wider than it, by the whole file's scan,
// the header of two names or more; 0 otherwise (rows of other widths too, or a single row). A record or two of another
// width (a stray quote joining two lines, a comment line) leave the header one name short, and the read names their
// lines.
qint64 width_one_short(const QMap<qint64, qint64>& records_by_fields, qint64 names) {
  // A line of one field over rows of two is a title as often as a name.
  if (names < 2 || records_by_fields.value(names) < 1 || records_by_fields.value(names + 1) < 2) return 0;
  qint64 others = records_by_fields.value(names) - 1;
  for (auto it = records_by_fields.cbegin(); it != records_by_fields.cend(); ++it)
    if (it.key() != names && it.key() != names + 1) others += it.value();
  return others > 2 ? 0 : names;
}

// Whether the records are `width` fields wide: nine in ten, or all but the comment lines among the first ones (a
// file of a few rows beside a comment).
bool of_width(const QuoteScan& scan, qint64 width, const QList<QByteArray>& lines, char q) {
  if (scan.usual_width() == width) return true;
  qint64 all = 0;
  for (const qint64 n : scan.records_by_fields) all += n;
  const auto comments =
      std::count_if(lines.begin(), lines.end(), [q](const QByteArray& l) { return comment_alone(l, q); });
  const qint64 wide = scan.records_by_fields.value(width);
  return wide >= 3 && all - wide <= comments;
}

// The engine's sniff of the copy whose header gains an empty first name, from the first sniff of the file: the rows are
// the same, so are their columns and types, where the first sniff took the first line for the header and named the
// rows' last field itself ("column3" beside `id,code,x`). The copy's names are the header's after the engine's name of
// an empty first one ("column0"; "column00" where the last column's index has two digits). Where a quote breaks the
// quoting the engine's escape is in doubt, and where a header name could meet the engine's own it may number it: none.
std::optional<CsvSniff> sniff_with_row_names(const CsvSniff& first, qint64 names, const QuoteScan& copy, char quote) {
  const QString last = QStringLiteral("column") + QString::number(names);
  if (!first.header || first.skip != 0 || first.names.size() != names + 1 || first.types.size() != names + 1 ||
      first.names.last() != last || !copy.follows_quoting() ||
      (!first.quote.isEmpty() && first.quote != QString(QLatin1Char(quote))))
    return std::nullopt;
  for (qint64 c = 0; c < names; ++c)
    if (first.names[c].startsWith(QLatin1String("column"), Qt::CaseInsensitive)) return std::nullopt;
  CsvSniff s = first;
  s.names = first.names.first(names);
  s.names.prepend(QStringLiteral("column") + QString(last.size() - 6, QLatin1Char('0')));
  return s;
}

}  // namespace

void CsvDialect::name_row_names_column(QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.skip != 0 || !left_out_.isEmpty() || !scan_.read || scan_stale_ || delim.size() != 1 ||
      scan_delim_ != delim)
    return;
  // A backslash the sniff reads as the escape (R's `\"`) is followed by the scan of the copy, as the engine reads it;
  // the file's own records are the copy's, its header one field narrower.
  const char escape = sniff.escape.size() == 1 && sniff.escape != sniff.quote ? sniff.escape.at(0).toLatin1() : '\0';
  const bool scan_escape = escape != '\0' && scan_.escape != escape;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return;
  QByteArray header = in.readLine();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const qsizetype mark = utf8_mark_bytes(header);
  QByteArray ending;
  const QList<QByteArray> header_fields = split_fields(without_line_end(header.mid(mark), &ending), delim, q);
  // The sniffer can take a first line one field short for a row (a comment line among the rows as wide as it): a line
  // of names alone, each holding a letter, over rows one field wider is a header all the same.
  if (!sniff.header && !std::all_of(header_fields.begin(), header_fields.end(), holds_letter)) return;
  if (scan_escape && header.contains(escape)) return;
  const qint64 names =
      scan_escape ? header_fields.size() : width_one_short(scan_.records_by_fields, header_fields.size());
  if (names == 0) return;
  // A title or comment above a header (`Sales report`, then `region,total`) is no line of names over rows' names: the
  // line below names the columns in turn. A first row of names alone (`a,Ann,Paris`) is left so too.
  QByteArray first_row;
  while (!in.atEnd() && first_row.trimmed().isEmpty()) first_row = in.readLine();
  if (names_line(split_fields(without_line_end(first_row, &ending), delim, q))) return;
  in.seek(header.size());
  // The copy's header begins with an empty name, after the byte-order mark.
  header.insert(mark, delim);
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  SafeWrite::put_temp(*out, header);
  while (!in.atEnd()) SafeWrite::put_temp(*out, in.read(1 << 20));
  SafeWrite::finish_temp(*out);
  in.close();
  QuoteScan under = scan_quoting(out->fileName(), delim[0], scan_quote_, scan_line_, scan_comment_,
                                 escape != '\0' ? escape : scan_.escape);
  if (!under.read) return;
  if (scan_escape) {
    // The file's records under the escape: the copy's, its first record (the header, on line 1) one field narrower.
    QMap<qint64, qint64> records = under.records_by_fields;
    if (under.first_lines_by_fields.value(names + 1).value(0) != 1) return;
    if (--records[names + 1] == 0) records.remove(names + 1);
    ++records[names];
    if (width_one_short(records, names) == 0) return;
  }
  if (width_one_short(under.records_by_fields, names + 1) != 0 || !of_width(under, names + 1, lines, q)) return;
  const QString old_read = read_path_, old_path = path_;
  read_path_ = path_ = out->fileName();
  // The copy's rows are the file's: where the first sniff read them as one column more than the header names, the
  // copy's sniff is the first one under the header's names, the engine's name for the empty one first.
  std::optional<CsvSniff> other = sniff_with_row_names(sniff, names, under, scan_quote_);
  if (!other) other = resniff(0, true);
  if (!other || other->names.size() != names + 1) {
    read_path_ = old_read;
    path_ = old_path;
    return;
  }
  repaired_ = std::move(out);
  const char escape_before = scan_.escape;
  scan_ = std::move(under);
  sniff = std::move(*other);
  // The first lines the later rules read are the copy's.
  if (!lines.isEmpty()) lines[0].insert(utf8_mark_bytes(lines[0]), delim);
  // The empty first name is named as any empty header field is, and said so.
  notes_ << QStringLiteral("the header has one name fewer than the rows: the first column was read as the rows' names");
  // Quotes a backslash escapes, read so by the copy's sniff where no scan before followed it (the header one short can
  // hide it from the first sniff): the scan follows it, and they are named as where a scan finds them.
  if (sniff.escape == QLatin1String("\\") && escape_before != '\\') {
    if (scan_.escape != '\\') {
      QuoteScan under_escape = scan_quoting(read_path_, delim[0], scan_quote_, scan_line_, scan_comment_, '\\');
      if (under_escape.follows_quoting()) scan_ = std::move(under_escape);
    }
    const QString note = backslash_quotes_note(delim[0], scan_quote_);
    if (!note.isEmpty()) notes_ << note;
  }
}

}  // namespace tavrixcore::engine
