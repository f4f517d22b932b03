#include <QSet>
#include <algorithm>
#include <cctype>
#include <cstring>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_title_rows.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/whole_lines.h"

// How a delimited file's first lines are read: title and comment lines skipped, a first line of data told
// from a header, a header of two lines joined, and the names cleaned.

namespace tavrixcore::engine {

namespace {

// The 1-based lines of the file at `path` from line `from` (0-based) on that hold a '#' outside quotes after their
// first byte, above which they split into at most `fields` fields (none where such a line splits into more without
// it); `whole` gets the lines that begin with '#'. Every line of the file is looked at, its '#' found by memchr.
QList<qint64> rows_commented_after(const QString& path, int from, const QByteArray& delim, char q, qsizetype fields,
                                   QList<qint64>& whole) {
  QList<qint64> out;
  bool wider = false;
  qint64 line = 0;  // the 0-based line at buf's start
  walk_whole_lines(path, [&](const QByteArray& buf, qsizetype limit) {
    const char* p = buf.constData();
    qsizetype pos = 0;
    while (pos < limit) {
      const auto* hash = static_cast<const char*>(memchr(p + pos, '#', static_cast<size_t>(limit - pos)));
      if (!hash) break;
      const qsizetype at = hash - p;
      const qsizetype begin = buf.lastIndexOf('\n', at) + 1;
      line += std::count(p + pos, p + std::max(pos, begin), '\n');
      qsizetype stop = buf.indexOf('\n', at);
      if (stop < 0 || stop >= limit) stop = limit;
      QByteArray text = buf.mid(begin, stop - begin);
      if (text.endsWith('\r')) text.chop(1);
      if (line >= from) {
        const qsizetype mark = comment_mark(text, q);
        if (mark >= 0) {
          if (comment_alone(text, q)) {
            whole << line + 1;
          } else if (split_fields(text.left(mark), delim, q).size() > fields) {
            wider = true;
            return false;
          } else {
            out << line + 1;
          }
        }
      }
      if (stop < limit) ++line;
      pos = stop + 1;
    }
    if (pos < limit) line += std::count(p + pos, p + limit, '\n');
    return true;
  });
  return wider ? QList<qint64>{} : out;
}

// header: whether the line below the skipped ones was read as the header.
QString skipped_lines_note(const QList<QByteArray>& lines, int skipped, bool header) {
  bool comments = skipped > 0;
  for (int i = 0; i < skipped && i < lines.size(); ++i) comments = comments && lines[i].startsWith('#');
  const QString below = header ? QStringLiteral("the header") : QStringLiteral("the first line");
  if (comments)
    return skipped == 1 ? QStringLiteral("skipped 1 comment line (\"#\") above %1").arg(below)
                        : QStringLiteral("skipped %1 comment lines (\"#\") above %2").arg(skipped).arg(below);
  return skipped == 1 ? QStringLiteral("skipped 1 line above %1").arg(below)
                      : QStringLiteral("skipped %1 lines above %2").arg(skipped).arg(below);
}

}  // namespace

bool holds_letter(const QByteArray& value) {
  return std::any_of(value.begin(), value.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return std::isalpha(u) || u >= 0x80;
  });
}

bool names_line(const QList<QByteArray>& fields) {
  return fields.size() >= 2 && std::all_of(fields.begin(), fields.end(), [](const QByteArray& v) {
           return v.trimmed().isEmpty() || holds_letter(v);
         });
}

bool empty_row(const QByteArray& line, const QByteArray& delim) {
  for (qsizetype i = 0; i < line.size();) {
    if (!delim.isEmpty() && QByteArrayView(line).sliced(i).startsWith(delim)) {
      i += delim.size();
    } else {
      if (!std::isspace(static_cast<unsigned char>(line[i]))) return false;
      ++i;
    }
  }
  return true;
}

const QStringList& missing_markers() {
  static const QStringList markers = [] {
    QStringList out;
    for (const std::string_view w : value_forms::missing_words)
      out << QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size()));
    return out;
  }();
  return markers;
}

bool take_first_lines(const QString& path, qint64 count, const std::function<bool(const QByteArray&)>& take) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  for (qint64 i = 0; i < count; ++i) {
    QByteArray line = f.readLine(1 << 20);
    if (!line.endsWith('\n')) return false;
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    if (!take(line)) return false;
  }
  return true;
}

bool missing_marker(const QByteArray& value) {
  const QByteArray t = value.trimmed();
  return value_forms::missing_word(t.constData(), t.size());
}

std::optional<CsvSniff> CsvDialect::sniff_of_lines_below(qint64 skip, bool header, bool doubts_too) const {
  // The file the whole file's scan read, every record below the skipped lines as wide as the header, none over lines,
  // and a quote the engine is told (or none in the text): the first lines give the engine's sniff.
  const QByteArray delim = sniff.delim.toUtf8();
  const bool quoted = sniff.quote == QLatin1String("\"");
  if (delim.size() != 1 || !(quoted || (sniff.quote.isEmpty() && !marks_.double_quote && !marks_.single_quote)) ||
      scan_stale_ || read_path_ != path_ || !left_out_.isEmpty() || scan_delim_ != delim || skip < 0 || skip > 60)
    return std::nullopt;
  const std::optional<RowsWidth> below = scan_rows_width(scan_, read_path_, delim[0], {.skip = skip});
  if (!below) return std::nullopt;
  const auto of_lines = [&](bool doubts_as_text) -> std::optional<CsvSniff> {
    std::optional<CsvSniff> s = sniff_of_first_lines(read_path_, delim[0], quoted ? '"' : '\0', nullptr,
                                                     options_.contains(QLatin1String("encoding = 'latin-1'")), skip,
                                                     false, header, '\0', doubts_as_text);
    if (!s || below->width != s->names.size()) return std::nullopt;
    if (skip == 0 && !scan_keeps_first_lines(scan_, *s)) return std::nullopt;
    return s;
  };
  std::optional<CsvSniff> s = of_lines(false);
  return s || !doubts_too ? s : of_lines(true);
}

std::optional<CsvSniff> CsvDialect::resniff(qint64 skip, std::optional<bool> header, const QString& comment,
                                            const QString& of) const {
  // Given any skip, even 0, the sniffer refuses rows wider than the first it reads: another file is sniffed from its
  // start.
  QString forced = QStringLiteral(", delim = %1").arg(quote_literal(sniff.delim));
  if (of.isEmpty() || skip > 0) forced += QStringLiteral(", skip = %1").arg(skip);
  // A file found commenting after its quoted values keeps its mark.
  const QString mark = comment.isEmpty() && comments_after_quotes_ ? QStringLiteral("#") : comment;
  if (!mark.isEmpty()) forced += QStringLiteral(", comment = %1").arg(quote_literal(mark));
  if (header) forced += *header ? QStringLiteral(", header = true") : QStringLiteral(", header = false");
  if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
  if (of.isEmpty() && mark.isEmpty()) {
    // Values the first lines leave in doubt (a comment line among the rows, text beside dates) are text to the
    // forced sniff as well; the whole file's scan settles their columns.
    if (std::optional<CsvSniff> lines = sniff_of_lines_below(skip, header.value_or(true), true)) return lines;
  }
  // A file of no quote commenting on its first lines: their sniff under the mark, as the engine's.
  if (of.isEmpty() && mark.size() == 1 && skip == 0 && sniff.delim.size() == 1 && sniff.quote.isEmpty() &&
      !marks_.double_quote && !marks_.single_quote && read_path_ == path_ && left_out_.isEmpty())
    if (std::optional<CsvSniff> lines = sniff_of_first_lines(read_path_, sniff.delim.at(0).toLatin1(), '\0', nullptr,
                                                             options_.contains(QLatin1String("encoding = 'latin-1'")),
                                                             0, false, header.value_or(true), mark.at(0).toLatin1()))
      return lines;
  try {
    return of.isEmpty() ? sniff_with(forced) : sniff_csv(con_, quote_literal(of), sniff_options(forced));
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool CsvDialect::scan_under_comments() {
  const QByteArray delim = sniff.delim.toUtf8();
  const QByteArray mark = sniff.comment.toUtf8();
  if (mark.size() != 1 || !scan_.read || delim.size() != 1 || delim != scan_delim_ || scan_stale_ ||
      !left_out_.isEmpty())
    return false;
  QuoteScan under = scan_quoting(read_path_, delim[0], scan_quote_, scan_line_, mark[0]);
  // Rows rewritten before the sniff follow the quoting in the copy: kept where they still do under the mark.
  if (repaired_ && !under.follows_quoting()) return false;
  scan_ = std::move(under);
  scan_comment_ = mark[0];
  // A doubled quote inside a quoted value is one, as the scan reads it.
  if (sniff.quote == QLatin1String("\"")) sniff.escape = sniff.quote;
  return true;
}

void CsvDialect::insert_skipped_note(const QList<QByteArray>& lines) {
  notes_.insert(skipped_note_at_, skipped_lines_note(lines, skipped_, sniff.header || two_header_lines_));
}

void CsvDialect::skipped_note(int skipped, std::optional<qsizetype> at) {
  skipped_ = skipped;
  skipped_note_at_ = static_cast<int>(at.value_or(notes_.size()));
}

// Leading lines with far fewer filled fields than the rows below them are titles: they are skipped and the
// next full line is the header.
void CsvDialect::skip_title_lines(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int n = std::min<int>(static_cast<int>(lines.size()), 60);
  if (n < 2) return;
  QList<int> filled;
  for (int i = 0; i < n; ++i) filled << filled_fields(split_fields(lines[i], delim, q));
  // '#' lines above a line of names are comments, whatever they hold: the file comments.
  int comments = 0;
  while (comments < n - 1 && lines[comments].trimmed().startsWith('#')) ++comments;
  // Two lines are a title or comment over one row only where the comment is wider than the row.
  if (n < 3 && !(comments > 0 && comments >= sniff.skip &&
                 comments_wider_than_rows(lines, comments, split_fields(lines[comments], delim, q).size())))
    return;
  if (comments > 0 && comments >= sniff.skip) {
    const QList<QByteArray> names = split_fields(lines[comments], delim, q);
    if (names_line(names)) {
      const qsizetype note_at = notes_.size();
      std::optional<CsvSniff> other = resniff_above_footer(comments, true);
      // A file that comments may comment after a row's values too (`6;7#bla`), on any line: the engine leaves such
      // text out, and passes over the comment lines itself (none is skipped).
      QList<qint64> whole;
      const QList<qint64> commented = rows_commented_after(read_path_, comments + 1, delim, q, names.size(), whole);
      if (!commented.isEmpty()) other = resniff(0, true, QStringLiteral("#"));
      if (other && other->names.size() == names.size()) {
        sniff = std::move(*other);
        comments_above_ = true;
        skipped_note(comments, note_at);
        if (!commented.isEmpty()) {
          sniff.skip_marked_comment = marked_first_line(read_path_);
          if (scan_under_comments()) comment_lines_above_ = comments;
          if (!whole.isEmpty())
            notes_ << (whole.size() == 1
                           ? QStringLiteral("skipped 1 comment line (\"#\") below the header: %1")
                           : QStringLiteral("skipped %1 comment lines (\"#\") below the header: %2").arg(whole.size()))
                          .arg(lines_text(whole));
          notes_ << QStringLiteral("the text after \"#\" was read as a comment: %1").arg(lines_text(commented));
        }
        return;
      }
    } else if (comments_wider_than_rows(lines, comments, names.size())) {
      // Wider '#' lines above rows of one width are comments too: the header is the sniff's to tell below them.
      const qsizetype note_at = notes_.size();
      std::optional<CsvSniff> other = resniff_above_footer(comments, std::nullopt);
      if (other && other->names.size() == names.size()) {
        sniff = std::move(*other);
        comments_above_ = true;
        skipped_note(comments, note_at);
        return;
      }
    }
  }
  // Comment and blank lines (empty rows too) left out of the typical row's fields.
  QList<int> sorted;
  for (int i = 0; i < n; ++i)
    if (!lines[i].trimmed().startsWith('#') && !empty_row(lines[i], delim)) sorted << filled[i];
  if (sorted.isEmpty()) return;
  std::sort(sorted.begin(), sorted.end());
  const int typical = sorted[sorted.size() / 2];
  if (typical == 1) skip_title_over_one_column(lines);
  if (typical < 2) return;
  // A block of lines above a blank line, over a line of names as wide as the rows: a title block, however many
  // fields its lines hold (`Report, Q1, 2024`, or one title over two columns).
  if (const int header = header_below_title_block(lines, delim, q, n, typical, TitleBlockCheck::BESIDE_SNIFF);
      header > sniff.skip) {
    // The lines above the header are said before a footer left out on the way.
    const qsizetype note_at = notes_.size();
    std::optional<CsvSniff> other = resniff_above_footer(header, true);
    if (other && other->names.size() == typical) {
      sniff = std::move(*other);
      skipped_note(header, note_at);
      return;
    }
  }
  // Title lines: less than half filled, a comment, or one field with no separator at all above rows of two.
  const auto title = [&](int i) { return title_line(lines[i], filled[i], typical, delim); };
  int titles = 0;
  while (titles < std::min(10, n - 2) && title(titles)) ++titles;
  if (titles <= sniff.skip || filled[titles] < typical) {
    if (sniff.skip > 0) skipped_note(static_cast<int>(sniff.skip));
    return;
  }
  const qsizetype note_at = notes_.size();
  std::optional<CsvSniff> other = resniff_above_footer(titles, std::nullopt);
  // Comment lines above rows of data with no header line: the rows begin below them.
  const bool all_comments = std::all_of(lines.begin(), lines.begin() + titles,
                                        [](const QByteArray& line) { return line.trimmed().startsWith('#'); });
  if (!other || !(other->header || all_comments) || other->names.size() < typical) return;
  sniff = std::move(*other);
  skipped_note(titles, note_at);
}

void CsvDialect::skip_title_over_one_column(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const auto one_name = [&](const QByteArray& line) {
    const QList<QByteArray> fields = split_fields(line, delim, q);
    return fields.size() == 1 && holds_letter(fields[0]) && !line.trimmed().startsWith('#') &&
           !missing_marker(fields[0]);
  };
  int header = 1;
  while (header < std::min<int>(static_cast<int>(lines.size()), 5) && lines[header].trimmed().isEmpty()) ++header;
  // The title may hold the separator (`Report, Q1`): its one record is the file's only one of more fields.
  const qsizetype title_fields = split_fields(lines[0], delim, q).size();
  if (sniff.skip != 0 || header == 1 || header + 1 >= lines.size() || lines[0].trimmed().startsWith('#') ||
      !holds_letter(lines[0]) || !one_name(lines[header]))
    return;
  // By the whole file's counts: the title and the name are the column's only texts, over values of a type.
  if (!scan_.read || !scan_.columns_whole || scan_.columns.empty() || scan_delim_ != delim ||
      scan_.records_by_fields.size() != (title_fields == 1 ? 1 : 2) || scan_.records_by_fields.value(1) == 0 ||
      (title_fields > 1 && scan_.records_by_fields.value(title_fields) != 1))
    return;
  const ColumnValues& v = scan_.columns[0];
  using K = ColumnValues::Kind;
  qint64 typed = 0;
  for (const K k : {K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::DATE, K::TIMESTAMP, K::TIME}) typed += v.count[k];
  if (typed == 0 || v.count[K::OTHER] != 2 || v.first_lines[K::OTHER] != QList<qint64>{1, header + 1}) return;
  const qsizetype note_at = notes_.size();
  std::optional<CsvSniff> other = resniff_above_footer(header, true);
  // Below a blank CRLF line the sniffer names the one column by no line ("column0"): it is the line's own name.
  if (other && other->names.size() == 1) other->names[0] = QString::fromUtf8(split_fields(lines[header], delim, q)[0]);
  if (!other || other->names.size() != 1) return;
  sniff = std::move(*other);
  skipped_note(header, note_at);
}

bool CsvDialect::texts_only_first_rows(const QList<qint64>& lines, qint64 count) const {
  if (sniff.names.size() != 1 || !sniff.header || two_header_lines_ || count > 3 || lines.size() != count) return false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i] != sniff.skip + 2 + i) return false;
  return count > 0;
}

namespace {

// A value's shape: runs of letters, of digits and of spaces each one mark, other characters as they are. With
// `cased`, a run of letters that begins with a capital has its own mark.
QByteArray text_shape(const QByteArray& value, bool cased = false) {
  QByteArray out;
  bool in_letters = false;
  for (const char ch : value.trimmed()) {
    const auto u = static_cast<unsigned char>(ch);
    const bool letter = std::isalpha(u) || u >= 0x80;
    char mark = std::isdigit(u) ? '9' : letter ? 'a' : std::isspace(u) ? ' ' : ch;
    if (letter && cased && !in_letters && std::isupper(u)) mark = 'A';
    if (!(letter && in_letters) && (out.isEmpty() || out.back() != mark || (mark != '9' && mark != 'a' && mark != ' ')))
      out += mark;
    in_letters = letter;
  }
  return out;
}

}  // namespace

void CsvDialect::first_line_as_data(qint64 h, bool at_least, const QString& reason) {
  std::optional<CsvSniff> other = resniff(h, false);
  if (!other || other->names.size() < sniff.names.size() || (!at_least && other->names.size() != sniff.names.size()))
    return;
  sniff = std::move(*other);
  sniff.header = false;
  header_by_values_ = true;
  notes_ << QStringLiteral("the first line was read as data, not as column names (%1)").arg(reason);
}

void CsvDialect::decide_names_header() {
  if (!scan_.read || scan_delim_ != sniff.delim.toUtf8()) return;
  const qint64 line = sniff.skip + 1;
  bool name_over_values = false;
  for (const ColumnValues& v : scan_.columns) {
    using K = ColumnValues::Kind;
    if (v.count[K::OTHER] != 1 || v.first_lines[K::OTHER].value(0) != line ||
        !holds_letter(v.first_texts[K::OTHER].value(0)))
      continue;
    qint64 typed = 0;
    for (const K k : {K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::DATE, K::TIMESTAMP, K::TIME}) typed += v.count[k];
    name_over_values = name_over_values || typed > 0;
  }
  if (!name_over_values) return;
  std::optional<CsvSniff> other = resniff(sniff.skip, true);
  if (!other || other->names.size() != sniff.names.size()) return;
  // The header changes no quoting: the sniff of the names' line may take its empty quoted name ("") for no escape.
  const QString escape = sniff.escape;
  sniff = std::move(*other);
  sniff.header = true;
  if (sniff.quote == QLatin1String("\"")) sniff.escape = escape;
}

void CsvDialect::decide_dump_header(const QList<QByteArray>& lines) {
  if (!sniff.header || sniff.delim.isEmpty()) return;
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 1 >= lines.size() || !split_fields(lines[h], sniff.delim.toUtf8(), q).contains(QByteArrayLiteral("\\N")))
    return;
  first_line_as_data(h, false, QStringLiteral("it holds \"\\N\", which names no column"));
}

// A first line the sniffer took for names though none of its values holds a letter (`10;7#2;4`, quoted numbers
// with thousands separators) is data, as the rows below it are, and said.
void CsvDialect::decide_digits_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 1 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  if (std::any_of(first.begin(), first.end(), holds_letter) ||
      std::none_of(first.begin(), first.end(), [](const QByteArray& v) {
        return std::any_of(v.begin(), v.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
      }))
    return;
  first_line_as_data(h, true, QStringLiteral("its values hold digits and no letters, like the rows below"));
}

// Where every column is text, nothing tells a header from a data line: a first line each of whose values also
// occurs in its own column below is data; any other stays the header, and either choice is said.
void CsvDialect::decide_text_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  for (const QString& t : sniff.types)
    if (t != QLatin1String("VARCHAR")) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 1 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  if (first.size() != sniff.names.size()) return;
  // The rows below, split once: a wide file has thousands of columns.
  QList<QList<QByteArray>> below;
  for (int i = h + 1; i < std::min<int>(static_cast<int>(lines.size()), h + 201); ++i)
    below << split_fields(lines[i], delim, q);
  int occurring = 0;  // values of the first line that also occur in their column below
  for (int c = 0; c < first.size(); ++c) {
    const QByteArray v = first[c].trimmed();
    bool found = false;
    for (int i = 0; i < below.size() && !found && !v.isEmpty(); ++i) found = below[i].value(c).trimmed() == v;
    if (found) ++occurring;
  }
  if (occurring == first.size()) {
    first_line_as_data(h, false, QStringLiteral("each of its values also occurs in its column below"));
    return;
  }
  // The choice is a guess where some of the names also occur below and each has the shape of most values below
  // it (`ann,red` over `bob,blue` / `cy,red`); one column of text under a name is the common list, and names
  // that occur nowhere below (`name,city` over `bob,Oslo`) are a header.
  // A first line none of whose values occurs below is a guess as well when each value has the shape of most
  // values below it, capitals included (`Alice,London` over `Bob,Paris`; `name,city` over `bob,Oslo` is a
  // header).
  if (sniff.names.size() < 2) return;
  const bool cased = occurring == 0;
  for (int c = 0; c < first.size(); ++c) {
    const QByteArray shape = text_shape(first[c], cased);
    int same = 0, seen = 0;
    for (const QList<QByteArray>& row : below) {
      const QByteArray v = row.value(c);
      if (v.trimmed().isEmpty()) continue;
      ++seen;
      if (text_shape(v, cased) == shape) ++same;
    }
    if (seen == 0 || same * 2 <= seen) return;
  }
  notes_ << QStringLiteral(
      "every column holds text, so the first line could be data or column names: it was read as column names");
}

// Empty lines above the header: the sniffer passes over them but reports no skip, and a read would take the
// first of them as the header (and the header as data).
void CsvDialect::skip_blank_lines(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  qint64 blank = 0;
  while (blank < lines.size() && lines[blank].trimmed().isEmpty()) ++blank;
  if (blank == 0 || blank >= lines.size() || sniff.skip >= blank) return;
  const QList<QByteArray> first =
      split_fields(lines[blank], sniff.delim.toUtf8(), sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1());
  if (first.isEmpty() || QString::fromUtf8(first[0]).trimmed() != sniff.names.value(0).trimmed()) return;
  sniff.skip = blank;
}

void CsvDialect::skip_rule_line(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (delim.isEmpty() || h + 2 >= lines.size()) return;
  if (delim == "|" && read_unpadded_table(lines, h)) return;
  const QList<QByteArray> rule = split_fields(lines[h + 1], delim, q);
  if (rule.size() != sniff.names.size() || std::any_of(rule.begin(), rule.end(), [](const QByteArray& v) {
        const QByteArray t = v.trimmed();
        return t.isEmpty() || std::any_of(t.begin(), t.end(), [](char ch) { return ch != '-' && ch != '='; });
      }))
    return;
  blank_lines({h + 2}, QStringLiteral("skipped line %1, a line of dashes under the header").arg(h + 2), true);
}

void CsvDialect::skip_repeated_headers(QList<QByteArray>& lines) {
  if (scan_line_.isEmpty() || scan_.lines_like.size() < 2) return;
  // A line of names (a letter in every field) above a row that holds a number.
  const QByteArray delim = scan_delim_;
  const QList<QByteArray> names = split_fields(scan_line_, delim, '"');
  if (!names_line(names)) return;
  const qsizetype at = lines.indexOf(scan_line_);
  if (at < 0 || at + 1 >= lines.size()) return;
  const QList<QByteArray> below = split_fields(lines[at + 1], delim, '"');
  if (std::none_of(below.begin(), below.end(), [](const QByteArray& v) { return looks_numeric(v); })) return;
  const QList<qint64> repeats = scan_.lines_like.mid(1);
  blank_lines(repeats,
              (repeats.size() == 1 ? QStringLiteral("skipped 1 repeated header line: %1")
                                   : QStringLiteral("skipped %1 repeated header lines: %2").arg(repeats.size()))
                  .arg(lines_text(repeats)),
              false);
  lines = first_records();
}

// The header is line `skip` + 1: the lines above it are skipped and said.
void CsvDialect::skip_title_above_header(int skip) {
  std::optional<CsvSniff> other = resniff(skip, true);
  if (!other || other->names.size() != sniff.names.size()) return;
  sniff = std::move(*other);
  notes_ << (skip == 1 ? QStringLiteral("skipped 1 line above the header")
                       : QStringLiteral("skipped %1 lines above the header").arg(skip));
}

// A header line followed by a line of text alone (or empty fields) above columns of numbers is a header of
// two lines: their names are joined and the data starts below them.
void CsvDialect::join_second_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 2 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  const QList<QByteArray> second = split_fields(lines[h + 1], delim, q);
  // One column, or a second line with text over fewer than half the columns, is no header of two lines.
  if (second.size() != first.size() || first.size() != sniff.names.size() || first.size() < 2 ||
      filled_fields(second) * 2 < second.size())
    return;
  for (const QByteArray& f : second)
    if (looks_numeric(f)) return;
  // Every text of the second line sits above a column of numbers (a unit line), and none is a missing-value
  // marker of the first data row.
  const int below_to = std::min<int>(static_cast<int>(lines.size()), h + 22);
  for (int c = 0; c < second.size(); ++c) {
    const QByteArray cell = second[c].trimmed();
    if (cell.isEmpty()) continue;
    if (missing_marker(cell)) return;
    int numbers = 0;
    for (int i = h + 2; i < below_to; ++i) {
      const QByteArray v = split_fields(lines[i], delim, q).value(c).trimmed();
      if (v.isEmpty()) continue;
      if (!looks_numeric(v)) return;
      ++numbers;
    }
    if (numbers == 0) return;
  }
  // A line at most half filled above a full line of names over numbers is a title over the header
  // (`Sun-bp,,Sun-lg,` / `X,Y,X,Y`).
  if (filled_fields(second) == second.size() && filled_fields(first) * 2 <= first.size()) {
    skip_title_above_header(h + 1);
    return;
  }
  std::optional<CsvSniff> read = resniff(h + 2, false);
  if (!read || read->names.size() != sniff.names.size()) return;
  CsvSniff other = std::move(*read);
  QStringList names;
  for (int c = 0; c < sniff.names.size(); ++c) {
    const QString top = QString::fromUtf8(first[c]).trimmed();
    const QString low = QString::fromUtf8(second[c]).trimmed();
    QString name = top.isEmpty() ? low : low.isEmpty() ? top : top + QLatin1Char(' ') + low;
    if (name.isEmpty()) name = sniff.names[c];
    names << name;
  }
  other.names = names;
  other.header = false;
  sniff = std::move(other);
  two_header_lines_ = true;
  notes_ << (h == 0 ? QStringLiteral("the first two lines were read as the header (line 2 holds only text above "
                                     "number columns)")
                    : QStringLiteral("lines %1 and %2 were read as the header (line %2 holds only text above number "
                                     "columns)")
                          .arg(h + 1)
                          .arg(h + 2));
}

// A header the sniffer read below skipped lines keeps repeated names: the second "Y" becomes "Y_1", as the
// sniffer names them in a first-line header (the reader's notes name them).
void CsvDialect::number_repeated_names() {
  QSet<QString> used;
  for (int c = 0; c < sniff.names.size(); ++c) {
    QString& name = sniff.names[c];
    if (used.contains(name)) {
      const QString base = name;
      for (int k = 1; used.contains(name); ++k) name = QStringLiteral("%1_%2").arg(base).arg(k);
    }
    used.insert(name);
  }
}

// Header names with line breaks, tabs or other control characters get a space in their place.
void CsvDialect::clean_names() {
  QStringList changed;
  for (QString& name : sniff.names) {
    bool dirty = false;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
        if (!dirty || !out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
        dirty = true;
      } else {
        out += c;
      }
    }
    if (!dirty) continue;
    name = out;
    changed << QLatin1Char('"') + out + QLatin1Char('"');
  }
  if (changed.isEmpty()) return;
  notes_ << QStringLiteral("line breaks and other control characters in the header %1 %2 were replaced by spaces")
                .arg(changed.size() == 1 ? QStringLiteral("name") : QStringLiteral("names"),
                     changed.join(QStringLiteral(", ")));
}

// The header's fields as the file writes them (after `skip` lines), split with the sniffed dialect.
QStringList raw_header(const QString& path, const CsvSniff& s, bool latin1) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (qint64 i = 0; i < s.skip; ++i) f.readLine();
  const QByteArray delim = s.delim.toUtf8();
  const char quote = s.quote.isEmpty() ? '\0' : s.quote.at(0).toLatin1();
  const char escape = s.escape.isEmpty() ? quote : s.escape.at(0).toLatin1();
  QList<QByteArray> fields{QByteArray()};
  bool quoted = false;
  char c = 0;
  while (f.getChar(&c)) {
    if (quoted) {
      if (c == escape && escape != quote) {
        char next = 0;
        if (f.getChar(&next)) fields.last() += next;
      } else if (c == quote) {
        char next = 0;
        if (f.peek(&next, 1) == 1 && next == quote) {
          f.getChar(&next);
          fields.last() += quote;
        } else {
          quoted = false;
        }
      } else {
        fields.last() += c;
      }
    } else if (c == quote && quote != '\0') {
      quoted = true;
    } else if (c == '\n' || c == '\r') {
      break;
    } else {
      fields.last() += c;
      if (!delim.isEmpty() && fields.last().endsWith(delim)) {
        fields.last().chop(delim.size());
        fields << QByteArray();
      }
    }
  }
  QStringList out;
  for (const QByteArray& b : fields) out << (latin1 ? QString::fromLatin1(b) : QString::fromUtf8(b));
  return out;
}

void name_empty_header_fields(const QStringList& raw, QStringList& names, int header_fields) {
  for (int c = 0; c < header_fields && c < raw.size() && c < names.size(); ++c) {
    if (!raw[c].isEmpty()) continue;
    // The engine's names differ in more than letter case.
    QStringList others = names;
    others.removeAt(c);
    names[c] = FileReader::unique_name(QStringLiteral("Unnamed: %1").arg(c), others);
  }
}

// Sentences naming the header fields the engine named itself: repeated names (the engine's names differ in more than
// letter case, so a name repeated in another case is one) and empty ones.
QStringList renamed_header_notes(const QStringList& raw, const QStringList& names, int header_fields) {
  QStringList notes;
  QList<int> empty;
  QStringList repeated;                // in the order of their first repetition, as first written
  QHash<QString, QList<int>> repeats;  // by the name in lower case
  for (int c = 0; c < header_fields && c < raw.size() && c < names.size(); ++c) {
    if (raw[c] == names[c]) continue;
    if (raw[c].isEmpty()) {
      empty << c;
    } else {
      int first = 0;
      while (first < c && raw[first].compare(raw[c], Qt::CaseInsensitive) != 0) ++first;
      if (first == c) continue;
      const QString key = raw[c].toLower();
      if (!repeats.contains(key)) repeated << raw[first];
      repeats[key] << c;
    }
  }
  for (const QString& name : repeated) {
    QStringList parts;
    for (int c : repeats[name.toLower()])
      parts << (parts.isEmpty() ? QStringLiteral("column %1 was named \"%2\"") : QStringLiteral("column %1 \"%2\""))
                   .arg(c + 1)
                   .arg(names[c]);
    notes << QStringLiteral("the header names \"%1\" more than once: %2").arg(name, parts.join(QStringLiteral(", ")));
  }
  if (!empty.isEmpty()) {
    QStringList numbers, new_names;
    for (int c : empty) {
      numbers << QString::number(c + 1);
      new_names << names[c];
    }
    notes << (empty.size() == 1 ? QStringLiteral("column %1 has no name in the header and was named %2")
                                : QStringLiteral("columns %1 have no name in the header and were named %2"))
                 .arg(numbers.join(QStringLiteral(", ")), FileReader::quoted_list(new_names));
  }
  return notes;
}

}  // namespace tavrixcore::engine
