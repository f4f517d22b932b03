// The lines left out of the read since the whole file's scan (titles, comments, footers, a line of dashes): what
// they take from the scan's counts of the rows.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_client_output.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/whole_lines.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

bool rows_affected_line(const QByteArray& line) {
  static const QRegularExpression count(QStringLiteral("^\\([0-9]+ rows?( affected)?\\)$"));
  return count.match(QString::fromLatin1(line.trimmed())).hasMatch();
}

namespace {

// Whether a first field names a total (value_forms::total_words): a last row so named is a footer where its numbers
// read as totals.
bool total_word(const QByteArray& field) {
  static const QSet<QString> words = [] {
    QSet<QString> out;
    for (const std::string_view w : value_forms::total_words)
      out.insert(QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size())));
    return out;
  }();
  QString w = QString::fromUtf8(field.trimmed()).toLower();
  if (w.endsWith(QLatin1Char(':'))) w.chop(1);
  return words.contains(w);
}

}  // namespace

std::optional<QList<std::pair<qint64, QByteArray>>> CsvDialect::left_out_values(int c) const {
  if (c < 0 || static_cast<size_t>(c) >= scan_.columns.size() || scan_delim_.size() != 1) return std::nullopt;
  QList<std::pair<qint64, QByteArray>> out;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    // A quote may join the line to others in the scan's records.
    if (text == left_out_text_.cend() || text->contains(scan_quote_)) return std::nullopt;
    const QList<QByteArray> fields = text->split(scan_delim_[0]);
    if (c < fields.size()) out << std::pair{line, fields[c]};
  }
  return out;
}

std::optional<QList<std::pair<qint64, qint64>>> CsvDialect::left_out_widths() const {
  if (scan_delim_.size() != 1) return std::nullopt;
  QList<std::pair<qint64, qint64>> out;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    if (text == left_out_text_.cend() || text->contains(scan_quote_)) return std::nullopt;
    // The text after a comment mark is no field; a line of a comment alone is no record.
    const qsizetype comment = scan_comment_ ? text->indexOf(scan_comment_) : -1;
    const QByteArray fields = comment >= 0 ? text->first(comment) : *text;
    if (!fields.isEmpty()) out << std::pair{line, fields.count(scan_delim_[0]) + 1};
  }
  return out;
}

std::optional<qint64> CsvDialect::left_out_of_kind(int c, int kind) const {
  const std::optional<QList<std::pair<qint64, QByteArray>>> values = left_out_values(c);
  if (kind < 0 || kind >= ColumnValues::KINDS || !values) return std::nullopt;
  const ColumnValues& v = scan_.columns[static_cast<size_t>(c)];
  qint64 n = 0;
  for (const auto& [line, f] : *values) {
    // Counted among the first lines of the kind.
    if (v.first_lines[kind].contains(line)) continue;
    if ((f.isEmpty() ? ColumnValues::EMPTY : ColumnValues::kind_of(f.constData(), f.size())) == kind) ++n;
  }
  return n;
}

std::optional<qint64> CsvDialect::scanned_rows(bool any_width) const {
  if (!(any_width ? scan_describes_records() : scan_describes_read()) || two_header_lines_) return std::nullopt;
  qint64 records = 0;
  for (const qint64 n : scan_.records_by_fields) records += n;
  // A blank line is a row of one column (missing), and no record to the scan: a file of one column is counted so where
  // every line is a record's, a quoted value's or a comment's; else, below a header alone on the first line, every
  // line is a row.
  if (sniff.names.size() < 2) {
    QFile in(read_path_);
    if (!in.open(QIODevice::ReadOnly) || in.size() == 0 || !in.seek(in.size() - 1)) return std::nullopt;
    const qint64 lines = scan_.line_ends + (in.read(1) == "\n" ? 0 : 1);
    if (records + scan_.quoted_line_ends + (scan_comment_ ? scan_.comment_lines.count : 0) != lines) {
      if (scan_.quoted_line_ends > 0 || scan_comment_ || sniff.skip > 0 || comment_lines_above_ > 0 ||
          !left_out_.isEmpty() || !sniff.header)
        return std::nullopt;
      return lines - 1;
    }
  }
  // The lines left out since the scan that it counted as records.
  if (!left_out_.isEmpty()) {
    const std::optional<QList<std::pair<qint64, qint64>>> widths = left_out_widths();
    if (!widths) return std::nullopt;
    records -= widths->size();
  }
  // The records of the lines above the header the read passes over (titles, comments): each line of its own, a blank
  // one or one of a comment alone none.
  const qint64 above = sniff.skip + comment_lines_above_;
  if (above > 0) {
    QFile in(read_path_);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    for (qint64 k = 1; k <= above; ++k) {
      if (in.atEnd()) return std::nullopt;
      QByteArray text = in.readLine(1 << 20);
      if (!text.endsWith('\n')) return std::nullopt;
      text.chop(text.endsWith("\r\n") ? 2 : 1);
      // Counted among the lines left out where the scan met it.
      if (std::binary_search(left_out_.begin(), left_out_.end(), k)) continue;
      if (text.isEmpty() || (scan_comment_ && text.startsWith(scan_comment_))) continue;
      // A quote may join the line to others; blanks alone or a comment after text are left to the read.
      if ((scan_quote_ && text.contains(scan_quote_)) || text.trimmed().isEmpty() ||
          (scan_comment_ && text.contains(scan_comment_)))
        return std::nullopt;
      --records;
    }
  }
  return records - (sniff.header ? 1 : 0);
}

bool CsvDialect::row_line(qint64 line) const {
  return line > lines_above_rows() && !std::binary_search(left_out_.begin(), left_out_.end(), line);
}

bool CsvDialect::column_has_fraction(int c) const {
  // A line left out may hold the fraction.
  return scan_describes_read() && c >= 0 && static_cast<size_t>(c) < scan_.columns.size() &&
         scan_.columns[static_cast<size_t>(c)].fractions >
             left_out_.size() - left_out_unscanned_.size() + sniff.skip + 1;
}

std::optional<CsvSniff> CsvDialect::resniff_past_blanks(qint64 skip, bool header) {
  const bool quoted = sniff.quote == QLatin1String("\"");
  if (sniff.delim.size() == 1 && sniff.comment.isEmpty() && !comments_after_quotes_ &&
      (quoted || (sniff.quote.isEmpty() && !marks_.double_quote && !marks_.single_quote)))
    if (std::optional<CsvSniff> lines =
            sniff_of_first_lines(read_path_, sniff.delim.at(0).toLatin1(), quoted ? '"' : '\0', nullptr,
                                 options_.contains(QLatin1String("encoding = 'latin-1'")), skip, true, header))
      return lines;
  return resniff(skip, header);
}

std::optional<CsvSniff> CsvDialect::sniff_above_left_out_footer(qint64 skip, std::optional<bool> header) {
  const QByteArray delim = sniff.delim.toUtf8();
  const bool quoted = sniff.quote == QLatin1String("\"");
  if (skip <= 0 || skip > 60 || delim.size() != 1 || !sniff.comment.isEmpty() || comments_after_quotes_ ||
      !(quoted || (sniff.quote.isEmpty() && !marks_.double_quote && !marks_.single_quote)) || !scan_.read ||
      scan_stale_ || scan_delim_ != delim || !scan_.columns_whole || scan_.quoted_line_ends != 0 ||
      !left_out_.isEmpty() || read_path_ != path_)
    return std::nullopt;
  const char q = quoted ? '"' : '\0';
  // The records below the skipped lines, by their width (blank lines are none).
  QMap<qint64, qint64> below = scan_.records_by_fields;
  const auto take = [&](const QByteArray& line) {
    if (line.isEmpty()) return true;
    if (line.trimmed().isEmpty() && !line.contains(delim[0])) return false;
    return (below[split_fields(line, delim, q).size()] -= 1) >= 0;
  };
  if (!take_first_lines(read_path_, skip, take)) return std::nullopt;
  below.removeIf([](const auto& it) { return it.value() == 0; });
  if (below.empty()) return std::nullopt;
  // Rows of one width the first lines settle need no footer left out first; a footer as wide as the rows (below a
  // blank line) is left out before the sniff, as it would be after it.
  if (below.size() == 1)
    if (std::optional<CsvSniff> s = sniff_of_lines_below(skip, header.value_or(true))) return s;
  // The footer's lines stand empty in the copy; the sniff of the rows passes over them as the engine does.
  hold_types_again_ = true;
  skip_footer_lines(skip + 1);
  hold_types_again_ = false;
  if (left_out_.isEmpty()) return std::nullopt;
  for (const qint64 line : left_out_)
    if (!take(left_out_text_.value(line))) return resniff(skip, header);
  below.removeIf([](const auto& it) { return it.value() == 0; });
  std::optional<CsvSniff> s =
      sniff_of_first_lines(read_path_, delim[0], q, nullptr, options_.contains(QLatin1String("encoding = 'latin-1'")),
                           skip, true, header.value_or(true));
  if (!s || below.size() != 1 || below.firstKey() != s->names.size()) return resniff(skip, header);
  return s;
}

std::optional<CsvSniff> CsvDialect::resniff_above_footer(qint64 skip, std::optional<bool> header) {
  // Where rows of another width stand below the skip, a footer is left out before any sniff; once lines are left
  // out, the rows' sniff was asked of the copy.
  const qsizetype before = left_out_.size();
  std::optional<CsvSniff> rows = sniff_above_left_out_footer(skip, header);
  if (rows || left_out_.size() != before) return rows;
  std::optional<CsvSniff> other = resniff(skip, header);
  if (other) return other;
  // Given lines to skip, the sniffer refuses a file any of whose rows is wider than the first one it reads: a wider
  // footer (`Total;;1234,5`) is left out first, the rows taken to begin below line `skip` + 1, and the sniff asked
  // again.
  const qsizetype left = left_out_.size();
  skip_footer_lines(skip + 1);
  if (left_out_.size() != left) return resniff(skip, header);
  // No footer: a row wider than the first one below line `skip` (a value more) stands among the rows. The sniffer is
  // asked of those lines alone, in a copy of as many as it samples (twice over, for records over lines), as of a
  // file that begins with them; the read skips the lines above.
  QFile in(read_path_);
  if (skip <= 0 || !in.open(QIODevice::ReadOnly)) return std::nullopt;
  for (qint64 line = 0; line < skip && !in.atEnd(); ++line) in.readLine();
  const QByteArray line = in.readLine();
  QByteArray first = line;
  while (first.endsWith('\n') || first.endsWith('\r')) first.chop(1);
  if (scan_delim_ != sniff.delim.toUtf8() || scan_.records_by_fields.isEmpty() || scan_delim_.size() != 1 ||
      scan_.records_by_fields.lastKey() <= first.count(scan_delim_[0]) + 1)
    return std::nullopt;
  QTemporaryFile below(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!below.open()) throw Error(SafeWrite::temp_failure(below.fileTemplate(), below.errorString()));
  SafeWrite::put_temp(below, line);
  for (qint64 n = 1; n < 2 * SNIFF_ROWS && !in.atEnd(); ++n) SafeWrite::put_temp(below, in.readLine());
  SafeWrite::finish_temp(below);
  other = resniff(0, header, {}, below.fileName());
  if (other) other->skip += skip;
  return other;
}

void CsvDialect::skip_empty_rows_at_end(qint64 above_rows) {
  const QByteArray delim = sniff.delim.toUtf8();
  // A quoted value open at the file's end holds its last lines.
  if (!scan_.read || scan_.open_at_end || delim.isEmpty()) return;
  QFile f(read_path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  // From the file's end a block at a time; `line` is the number of the text after the last line end.
  constexpr qint64 BLOCK = 64 * 1024;
  qint64 line = scan_.line_ends + 1;
  QList<qint64> empty;
  QByteArray later;  // the beginning of a line the block after cut
  bool done = false;
  for (qint64 end = f.size(); end > 0 && !done;) {
    const qint64 start = std::max<qint64>(0, end - BLOCK);
    if (!f.seek(start)) return;
    QList<QByteArray> pieces = (f.read(end - start) + later).split('\n');
    end = start;
    later = start > 0 ? pieces.takeFirst() : QByteArray();
    for (qsizetype i = pieces.size() - 1; i >= 0 && !done; --i, --line) {
      done = line <= above_rows || !empty_row(pieces[i], delim);
      if (!done && pieces[i].contains(delim)) empty.prepend(line);
    }
  }
  f.close();
  if (empty.isEmpty()) return;
  blank_lines(empty,
              (empty.size() == 1 ? QStringLiteral("skipped 1 empty row at the end: %1")
                                 : QStringLiteral("skipped %1 empty rows at the end: %2").arg(empty.size()))
                  .arg(lines_text(empty)),
              false);
}

void CsvDialect::note_empty_rows_among_rows() {
  const QByteArray delim = sniff.delim.toUtf8();
  // Each column holds as many empty fields at least: most files have a column without one, and are not read again.
  // Where records run over lines, a line is no record of its own.
  if (!scan_.read || scan_.columns.size() < 2 || scan_.quoted_line_ends > 0 || scan_delim_ != delim ||
      delim.size() != 1)
    return;
  qint64 fewest = -1;
  for (const ColumnValues& c : scan_.columns)
    fewest = fewest < 0 ? c.count[ColumnValues::EMPTY] : std::min(fewest, c.count[ColumnValues::EMPTY]);
  if (fewest <= 0) return;
  QList<qint64> empty;
  const qint64 above = lines_above_rows();
  const bool walked = walk_lines(read_path_, [&](qint64 line, const char* text, qsizetype size) {
    // Most lines begin with a byte of a value: no empty row.
    if (size > 0 && (text[0] == delim[0] || std::isspace(static_cast<unsigned char>(text[0]))) && line > above) {
      const QByteArray row(text, size);
      if (row.contains(delim) && empty_row(row, delim)) empty << line;
    }
    return true;
  });
  if (!walked) return;
  if (empty.isEmpty() || empty.size() > fewest) return;
  notes_ << (empty.size() == 1 ? QStringLiteral("1 empty row among the rows was read as a row of missing values: %1")
                               : QStringLiteral("%1 empty rows among the rows were read as rows of missing values: %2")
                                     .arg(empty.size()))
                .arg(lines_text(empty));
}

void CsvDialect::skip_footer_lines(std::optional<qint64> above_rows) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (!scan_.read || delim.isEmpty()) return;
  skip_empty_rows_at_end(above_rows.value_or(sniff.skip + (sniff.header ? 1 : 0)));
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  QFile f(read_path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const qint64 size = f.size();
  constexpr qint64 TAIL = 64 * 1024;
  if (!f.seek(std::max<qint64>(0, size - TAIL))) return;
  QList<QByteArray> tail = f.read(TAIL).split('\n');
  // The line numbers: the last piece is the text after the file's last line end.
  qint64 last_line = scan_.line_ends + 1;
  while (!tail.isEmpty() && tail.last().trimmed().isEmpty()) {
    tail.removeLast();
    --last_line;
  }
  const qint64 first_data = above_rows.value_or(sniff.skip + (sniff.header ? 1 : 0));
  // The file's line of the tail's line `i`; a row of the table is below the header and not left out (a line of
  // dashes under the header is blanked, and is no blank line above a footer).
  auto line_of = [&](qsizetype i) { return last_line - (tail.size() - 1 - i); };
  auto table_row = [&](qsizetype i) { return line_of(i) > first_data && !left_out_.contains(line_of(i)); };
  auto fields_of = [&](qsizetype i) { return split_fields(QByteArray(tail[i]).replace('\r', ""), delim, q); };
  // A line named by its first field (`Total,,60`) that leaves empty a column of `width` in which the table's rows
  // above tail line `above` each hold a number: a total, whatever the rows' first fields hold.
  auto total_beside_numbers = [&](const QList<QByteArray>& values, qsizetype above, qsizetype width) {
    if (!holds_letter(values.value(0))) return false;
    for (qsizetype c = 1; c < width && c < values.size(); ++c) {
      if (!values[c].trimmed().isEmpty()) continue;
      // The tail's first line may begin inside a line of the file.
      qsizetype numbers = 0;
      bool other = false;
      for (qsizetype i = above; i >= (size > TAIL ? 1 : 0) && numbers < 2000 && line_of(i) > first_data && !other;
           --i) {
        if (!table_row(i)) continue;
        const QList<QByteArray> row = fields_of(i);
        other = row.size() != width || !looks_numeric(row[c]);
        numbers += !other;
      }
      if (numbers > 0 && !other) return true;
    }
    return false;
  };
  // At most five lines below the last blank line, above which the table's rows end (a blank line above the rows is a
  // title block's).
  int blank = -1;
  for (int i = static_cast<int>(tail.size()) - 1; i >= 0 && i >= tail.size() - 6 && line_of(i) > first_data; --i)
    if (empty_row(tail[i], delim) && !left_out_.contains(line_of(i))) {
      blank = i;
      break;
    }
  const qsizetype last = tail.size() - 1;
  // sqlcmd's or psql's count under a result: its one or two rows are all the rows the rule below can see.
  const bool rows_affected = last >= 1 && rows_affected_line(tail[last]);
  if (blank < 0) {
    // No blank line: a last line of another width whose first field holds a letter where the rows' hold none (a
    // total under dates) is a footer as well; so is the one line of its width in the file that leaves empty a column
    // of numbers (`Total,,60` under `r1,3`), and a last line of the rows' width named a total (`Total,5,`) that leaves
    // one empty or holds in each a number no smaller than any above it. A count of the rows of another width is a
    // footer above rows of any first field.
    // The table's last three rows above it (a comment line among them is none), or those of a short result.
    QList<qsizetype> rows;
    for (qsizetype i = last - 1; i >= 0 && rows.size() < 3 && line_of(i) > first_data; --i)
      if (table_row(i)) rows << i;
    if (rows.isEmpty() || (rows.size() < 3 && !rows_affected)) return;
    // A line that opens or closes a quoted value belongs to a record over lines, never a footer of its own.
    for (const qsizetype i : rows + QList<qsizetype>{last})
      if (q && tail[i].count(q) % 2 == 1) return;
    // The rows' width by the whole file's scan: the sniffer may have counted the line's fields among the columns.
    // Where the file is too short for the scan to tell, the rows above tell it, as below a blank line.
    const bool scanned = scan_delim_ == delim && scan_.usual_width() > 0;
    qsizetype width = scanned ? scan_.usual_width() : sniff.names.size();
    const qsizetype rows_width = fields_of(rows.first()).size();
    if (!scanned &&
        std::all_of(rows.begin(), rows.end(), [&](qsizetype i) { return fields_of(i).size() == rows_width; }))
      width = rows_width;
    const QList<QByteArray> total = fields_of(last);
    if (!holds_letter(total.value(0))) return;
    bool named_rows = false;
    for (const qsizetype i : rows) {
      const QList<QByteArray> row = fields_of(i);
      if (row.size() != width) return;
      named_rows = named_rows || holds_letter(row.value(0));
    }
    // In each column whose last rows hold numbers, a number no smaller than any of the column's above it (within the
    // tail's rows), as sums of counts and amounts are.
    auto totals_of_rows = [&]() {
      bool any = false;
      for (qsizetype c = 1; c < width; ++c) {
        if (!std::all_of(rows.begin(), rows.end(), [&](qsizetype i) { return looks_numeric(fields_of(i)[c]); }))
          continue;
        if (!looks_numeric(total[c])) return false;
        any = true;
        const double sum = field_number(total[c]).value_or(0);
        for (qsizetype i = last - 1; i >= (size > TAIL ? 1 : 0) && i >= last - 2000 && line_of(i) > first_data; --i) {
          if (!table_row(i)) continue;
          const QList<QByteArray> row = fields_of(i);
          if (row.size() != width || !looks_numeric(row[c])) break;
          if (field_number(row[c]).value_or(0) > sum) return false;
        }
      }
      return any;
    };
    if (total.size() == width) {
      if (!total_word(total[0]) || !(total_beside_numbers(total, last - 1, width) || totals_of_rows())) return;
    } else if (named_rows && !rows_affected &&
               !(scan_delim_ == delim && scan_.records_by_fields.value(total.size()) == 1 &&
                 total_beside_numbers(total, last - 1, width))) {
      return;
    }
    f.close();
    blank_lines({last_line}, QStringLiteral("skipped 1 footer line below the table: line %1").arg(last_line), false);
    sniff_types_again(width);
    return;
  }
  if (blank < 1 || blank == tail.size() - 1) return;
  // The table's last rows above the blank line, up to three (a short result, as sqlcmd's "(2 rows affected)" closes,
  // has fewer).
  QList<qsizetype> rows_above;
  for (qsizetype i = blank - 1; i >= 0 && rows_above.size() < 3 && line_of(i) > first_data; --i)
    if (table_row(i)) rows_above << i;
  if (rows_above.isEmpty()) return;
  // The rows' width by the whole file's scan, as above: a wider footer may have widened the sniffed columns. Where
  // the file is too short for the scan to tell and the sniffed columns are not the rows' width, the rows above the
  // blank line tell it, and a line of another width below it is a footer only as a total beside their numbers (rows
  // of any width may follow a blank line).
  const bool scanned = scan_delim_ == delim && scan_.usual_width() > 0;
  const qsizetype last_row_width = fields_of(rows_above.first()).size();
  const bool by_rows = !scanned && last_row_width != sniff.names.size() &&
                       std::all_of(rows_above.begin(), rows_above.end(),
                                   [&](qsizetype i) { return fields_of(i).size() == last_row_width; });
  const qsizetype fields = scanned ? scan_.usual_width() : by_rows ? last_row_width : sniff.names.size();
  // A column of numbers may hold a missing value (a blank field, "NA") among them.
  auto missing_value = [](const QByteArray& v) { return v.trimmed().isEmpty() || missing_marker(v); };
  QList<bool> numbers(fields, true), seen(fields, false);
  for (const qsizetype i : rows_above) {
    const QList<QByteArray> values = split_fields(tail[i], delim, q);
    if (values.size() != fields) return;
    for (qsizetype c = 0; c < fields; ++c) {
      const bool number = looks_numeric(values[c]);
      seen[c] = seen[c] || number;
      if (!number && !missing_value(values[c])) numbers[c] = false;
    }
  }
  for (qsizetype c = 0; c < fields; ++c) numbers[c] = numbers[c] && seen[c];
  if (!numbers.contains(true)) return;
  // A total: a text first, then in each number column a number no smaller than any of the column's above it (within
  // the tail's rows), as sums of counts and amounts are.
  auto number_of = [](const QByteArray& v) { return field_number(v).value_or(0); };
  auto total_line = [&](const QList<QByteArray>& values) {
    if (values.size() != fields || !holds_letter(values.value(0))) return false;
    bool any = false;
    for (qsizetype c = 1; c < fields; ++c) {
      if (!numbers[c] || !looks_numeric(values[c])) continue;
      any = true;
      const double total = number_of(values[c]);
      for (int i = blank - 1; i >= 0 && i >= blank - 2000; --i) {
        if (!table_row(i)) continue;
        const QList<QByteArray> row = split_fields(tail[i], delim, q);
        if (row.size() == fields && missing_value(row[c])) continue;
        if (row.size() != fields || !looks_numeric(row[c])) break;
        if (number_of(row[c]) > total) return false;
      }
    }
    return any;
  };
  // The lines below the blank line, but those left out already (comments).
  QList<int> below;
  for (int i = blank + 1; i < tail.size(); ++i)
    if (!left_out_.contains(line_of(i))) below << i;
  if (below.isEmpty()) return;
  QList<qint64> footer;
  for (const int i : below) {
    const QList<QByteArray> values = split_fields(tail[i], delim, q);
    // One last line below a blank line that reads as a total, or is named one, is the table's footer, as a title
    // block ends at a blank line.
    const bool wide = values.size() != fields && (!by_rows || total_beside_numbers(values, blank - 1, fields));
    bool unlike = wide || (below.size() == 1 && (total_line(values) || total_word(values.value(0))));
    for (qsizetype c = 0; c < fields && c < values.size() && !unlike; ++c)
      unlike = numbers[c] && !values[c].trimmed().isEmpty() && !looks_numeric(values[c]);
    if (!unlike) return;
    footer << last_line - (tail.size() - 1 - i);
  }
  f.close();
  const QStringList names = sniff.names.mid(0, fields);
  // A worksheet's empty row above the footer is left out with it, as the reader drops a blank line.
  QList<qint64> left = footer;
  if (!QByteArray(tail[blank]).replace('\r', "").isEmpty()) left.prepend(line_of(blank));
  blank_lines(left,
              (footer.size() == 1 ? QStringLiteral("skipped 1 footer line below the table: %1")
                                  : QStringLiteral("skipped %1 footer lines below the table: %2").arg(footer.size()))
                  .arg(lines_text(footer)),
              true);
  if (sniff.names.size() > fields) sniff.names = names;
}

bool CsvDialect::uneven_records() const {
  if (!scan_counts_columns()) return false;
  qint64 uneven = 0;
  for (auto it = scan_.records_by_fields.cbegin(); it != scan_.records_by_fields.cend(); ++it)
    if (it.key() != sniff.names.size()) uneven += it.value();
  // The lines left out may be the uneven ones: those whose text splits into the columns' width are not.
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  qint64 left_uneven = 0;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    if (text == left_out_text_.cend() || split_fields(*text, delim, q).size() != sniff.names.size()) ++left_uneven;
  }
  return uneven > left_uneven + sniff.skip;
}

}  // namespace tavrixcore::engine
