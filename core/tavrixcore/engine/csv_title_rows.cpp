/*
 * Finds where a delimited table begins when titles, comments or blank lines stand above it, and
 * checks that finding against a scan of the whole file. The first lines are read raw and searched
 * for three neighbouring lines of one width; what stands above them must pass as titles line by
 * line or as one block closed by blank lines. The count of lines above then goes into the sniff as
 * its skip. The later check takes those same lines out of the scan's tally of records by width and
 * expects one width to remain, that of the header.
 */
#include "tavrixcore/engine/csv_title_rows.h"

#include <QFile>

#include <algorithm>

#include "tavrixcore/engine/csv_first_lines.h"

namespace tavrixcore::engine {

namespace {

// Lines a title may take; the reader adds three to it, for a header at the last allowed index (10)
// and the two rows below it.
constexpr int MAX_TITLES = 10;

}  // namespace

int filled_fields(const QList<QByteArray>& fields) {
  return static_cast<int>(
      std::count_if(fields.begin(), fields.end(), [](const QByteArray& f) { return !f.trimmed().isEmpty(); }));
}

// Over five columns two filled fields make a title (4 < 5) and three do not. Over two columns one
// filled field fails that test (2 < 2), so a bare `Report` passes by the last case, while
// `Report,` does not.
bool title_line(const QByteArray& line, int filled, int width, const QByteArray& delim) {
  // A comment line ("# exported by ...") fills at most one field.
  return filled * 2 < width || (line.startsWith('#') && filled <= 1) || (filled == 1 && !line.contains(delim));
}

// With `Report`, `By month`, an empty line, `id,name,qty` and `1,a,2`, the block is 2 lines long
// and the answer is 3, an index into `lines`.
int header_below_title_block(const QList<QByteArray>& lines, const QByteArray& delim, char q, int n, int width,
                             TitleBlockCheck check) {
  const bool sure = check == TitleBlockCheck::LINES_ALONE;
  const auto blank_line = [&](const QByteArray& line) { return sure ? line.isEmpty() : empty_row(line, delim); };
  int block = 0;
  while (block < std::min(10, n) && !blank_line(lines[block]) && !lines[block].trimmed().startsWith('#')) ++block;
  // The block also stops at a comment or after ten lines; only a blank line there closes it.
  if (block == 0 || block >= n || !blank_line(lines[block])) return -1;
  int header = block;
  while (header < n && blank_line(lines[header])) ++header;
  if (header + 1 >= n) return -1;
  const QList<QByteArray> names = split_fields(lines[header], delim, q);
  if (names.size() != width || filled_fields(names) != width || !names_line(names) ||
      split_fields(lines[header + 1], delim, q).size() != width)
    return -1;
  // Above a row of names, a line of names as wide may be the header and the block its rows.
  const bool names_below = names_line(split_fields(lines[header + 1], delim, q));
  if (sure && names_below) return -1;
  if (!sure && !names_below) return header;
  // Reached only beside the sniff, with a row of names below the header.
  for (int i = 0; i < block; ++i) {
    const QList<QByteArray> title = split_fields(lines[i], delim, q);
    if (title.size() == width && names_line(title)) return -1;
  }
  return header;
}

std::optional<CsvSniff> sniff_below_title_lines(const QString& path, char delim, char quote, bool latin1) {
  if (delim == '\0') return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QList<QByteArray> lines;
  while (lines.size() < MAX_TITLES + 3 && !f.atEnd()) {
    QByteArray line = f.readLine(1 << 16);
    // No line end means the line was cut at the 64 KiB limit or is the file's last without one: no
    // answer is given rather than one from part of a line.
    if (!line.endsWith('\n')) return std::nullopt;
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    lines << line;
  }
  if (!lines.isEmpty() && lines[0].startsWith("\xEF\xBB\xBF")) lines[0].remove(0, 3);
  const QByteArray sep(1, delim);
  const auto width = [&](const QByteArray& line) { return split_fields(line, sep, quote).size(); };
  for (qsizetype k = 1; k + 2 < lines.size() && k <= MAX_TITLES; ++k) {
    const int w = lines[k].isEmpty() ? 0 : static_cast<int>(width(lines[k]));
    // The first index that passes here decides: every path below returns, and no later line is
    // tried.
    if (w < 2 || width(lines[k + 1]) != w || width(lines[k + 2]) != w) continue;
    // Title lines, blank or a '#' comment too; or a title block above blank lines, the table's header below it.
    bool titles = true;
    for (qsizetype i = 0; i < k; ++i) {
      const QByteArray& above = lines[i];
      if (above.isEmpty()) continue;
      // Lines were cut at line ends without regard to quoting, so a quote above could make line
      // numbers and records disagree.
      if ((quote != '\0' && above.contains(quote)) || above.trimmed().isEmpty()) return std::nullopt;
      titles = titles && (above.trimmed().startsWith('#') ||
                          title_line(above, filled_fields(split_fields(above, sep, quote)), w, sep));
    }
    // The block's header must be the very line the widths found.
    if (!titles && header_below_title_block(lines, sep, quote, static_cast<int>(lines.size()), w,
                                            TitleBlockCheck::LINES_ALONE) != k)
      return std::nullopt;
    return sniff_of_first_lines(path, delim, quote, nullptr, latin1, k, false, true);
  }
  return std::nullopt;
}

std::optional<RowsWidth> scan_rows_width(const QuoteScan& scan, const QString& path, char delim,
                                         const LinesApart& apart) {
  if (!scan.read || !scan.columns_whole || scan.quoted_line_ends != 0) return std::nullopt;
  QMap<qint64, qint64> rows = scan.records_by_fields;
  qint64 records = 0;
  for (const qint64 n : rows) records += n;
  for (const qint64 w : apart.footer_widths)
    if ((rows[w] -= 1) < 0) return std::nullopt;
  qint64 blanks = apart.footer_blanks;
  bool first = true;
  const auto take = [&](const QByteArray& line) {
    const QByteArrayView text = first && line.startsWith("\xEF\xBB\xBF") ? QByteArrayView(line).sliced(3) : line;
    first = false;
    if (text.isEmpty()) {
      ++blanks;
      return true;
    }
    if (text.trimmed().isEmpty()) return false;
    // Every separator counts, quoted or not, so the skipped lines are expected to hold no quoted
    // ones.
    return (rows[text.count(delim) + 1] -= 1) >= 0;
  };
  if (apart.skip > 0 && !take_first_lines(path, apart.skip, take)) return std::nullopt;
  rows.removeIf([](const auto& it) { return it.value() == 0; });
  // Scan counts {1: 1, 3: 10} with a skipped title and blank line leave {3: 10}: width 3, and 11
  // records + 1 blank match 12 line ends, or 11 where the last row has none.
  if (rows.size() != 1) return std::nullopt;
  // No blank line among the rows: every line end a record's.
  return RowsWidth{rows.firstKey(), records + blanks == scan.line_ends || records + blanks == scan.line_ends + 1};
}

bool scan_keeps_title_rows(const QuoteScan& scan, const QString& path, const CsvSniff& s) {
  if (s.delim.size() != 1 || s.skip < 1 || s.names.size() < 2 || !(scan.follows_quoting() || scan.quoted_fields == 0))
    return false;
  // No footer is set apart here, so a footer of another width leaves two widths and the answer is
  // false.
  const std::optional<RowsWidth> rows = scan_rows_width(scan, path, s.delim.at(0).toLatin1(), {.skip = s.skip});
  return rows && rows->lines_whole && rows->width == s.names.size();
}

}  // namespace tavrixcore::engine
