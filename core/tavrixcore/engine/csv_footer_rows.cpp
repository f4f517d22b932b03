#include "tavrixcore/engine/csv_footer_rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_title_rows.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

constexpr qint64 MAX_BYTES = qint64(16) << 20;
constexpr int MAX_FOOTER = 5;  // lines below the blank line, as the footer rule reads them
constexpr int ROWS_SEEN = 3;   // the table's rows above the footer the rule weighs

QByteArray bare(QByteArray line) {
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

}  // namespace

std::optional<SniffAboveFooter> sniff_above_footer_lines(const QString& path, char delim, char quote, bool latin1) {
  if (delim == '\0') return std::nullopt;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly) || in.size() > MAX_BYTES) return std::nullopt;
  // The whole file within the sample, the rows above the footer among them: a line past it ends the read.
  QList<QByteArray> lines;
  while (!in.atEnd()) {
    if (lines.size() == SNIFF_ROWS) return std::nullopt;
    QByteArray line = in.readLine();
    if (!line.endsWith('\n')) return std::nullopt;
    line.chop(1);
    lines << line;
  }
  in.close();
  if (lines.size() < ROWS_SEEN + 2) return std::nullopt;
  const QByteArray sep(1, delim);
  const auto fields = [&](qsizetype i) { return split_fields(bare(lines[i]), sep, quote); };
  const qsizetype last = lines.size() - 1;
  // An empty row at the end, or a line that opens or closes a quoted value near it, is the footer rule's own case.
  for (qsizetype i = last; i >= 0 && i >= last - MAX_FOOTER - ROWS_SEEN - 1; --i) {
    const QByteArray line = bare(lines[i]);
    if (quote != '\0' && line.count(quote) % 2 != 0) return std::nullopt;
    if (!line.isEmpty() && empty_row(line, sep)) return std::nullopt;
  }
  if (bare(lines[last]).isEmpty()) return std::nullopt;
  qsizetype blank = -1;
  for (qsizetype i = last; i >= 0 && i >= last - MAX_FOOTER; --i)
    if (bare(lines[i]).isEmpty()) {
      blank = i;
      break;
    }
  // The rows right above the footer (and its blank line), of one width.
  const qsizetype above = blank >= 0 ? blank - 1 : last - 1;
  if (above < ROWS_SEEN) return std::nullopt;
  const qsizetype width = fields(above).size();
  if (width < 2) return std::nullopt;
  QList<QList<QByteArray>> rows;
  for (qsizetype i = above; i > above - ROWS_SEEN; --i) {
    rows << fields(i);
    if (rows.last().size() != width) return std::nullopt;
  }
  SniffAboveFooter out;
  for (qsizetype i = (blank >= 0 ? blank + 1 : last); i <= last; ++i) {
    const qsizetype w = fields(i).size();
    // A footer line as wide as the rows is for the footer rule to weigh.
    if (w == width) return std::nullopt;
    out.footer_widths << w;
  }
  const QList<QByteArray> total = fields(last);
  bool named_rows = false;
  for (const QList<QByteArray>& row : rows) named_rows = named_rows || holds_letter(row.value(0));
  if (blank >= 0) {
    // Below a blank line: a footer where a column of the rows above it holds numbers (or missing values beside them).
    out.blanks = 1;
    bool numbers = false;
    for (qsizetype c = 0; c < width && !numbers; ++c) {
      bool all = true, seen = false;
      for (const QList<QByteArray>& row : rows) {
        const bool number = looks_numeric(row[c]);
        seen = seen || number;
        all = all && (number || row[c].trimmed().isEmpty() || missing_marker(row[c]));
      }
      numbers = all && seen;
    }
    if (!numbers) return std::nullopt;
  } else {
    // No blank line: a last line named by a letter, below rows named by none or, below rows named by text, the one
    // line of its width in the file (weighed beside the rows' numbers below, once their first line is known).
    if (!holds_letter(total.value(0))) return std::nullopt;
    if (named_rows && std::count_if(lines.begin(), lines.end(), [&](const QByteArray& l) {
                        return split_fields(bare(l), sep, quote).size() == total.size();
                      }) != 1)
      return std::nullopt;
  }
  // The table without its footer, in a copy the sniff of the first lines reads as a whole file.
  QTemporaryFile copy(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!copy.open()) throw Error(SafeWrite::temp_failure(copy.fileTemplate(), copy.errorString()));
  const qsizetype end = blank >= 0 ? blank : last;
  QByteArray table;
  for (qsizetype i = 0; i < end; ++i) table += lines[i] + '\n';
  SafeWrite::put_temp(copy, table);
  SafeWrite::finish_temp(copy);
  std::optional<CsvSniff> s = sniff_of_first_lines(copy.fileName(), delim, quote, nullptr, latin1, 0, false, true);
  // Lines above the header of another width than the rows: titles.
  if (!s && fields(0).size() != width) s = sniff_below_title_lines(copy.fileName(), delim, quote, latin1);
  if (!s || s->names.size() != width) return std::nullopt;
  if (blank < 0 && named_rows) {
    // The total leaves empty a column in which every row holds a number, as the footer rule asks.
    const qsizetype first = s->skip + (s->header ? 1 : 0);
    bool beside = false;
    for (qsizetype c = 1; c < width && c < total.size() && !beside; ++c) {
      if (!total[c].trimmed().isEmpty()) continue;
      beside = first < last;
      for (qsizetype i = last - 1; i >= first && beside; --i) {
        const QList<QByteArray> row = fields(i);
        beside = row.size() == width && looks_numeric(row[c]);
      }
    }
    if (!beside) return std::nullopt;
  }
  out.sniff = std::move(*s);
  return out;
}

bool scan_keeps_rows_above_footer(const QuoteScan& scan, const QString& path, const SniffAboveFooter& f) {
  const CsvSniff& s = f.sniff;
  if (s.delim.size() != 1 || s.names.size() < 2 || !(scan.follows_quoting() || scan.quoted_fields == 0)) return false;
  const std::optional<RowsWidth> rows =
      scan_rows_width(scan, path, s.delim.at(0).toLatin1(),
                      {.skip = s.skip, .footer_widths = f.footer_widths, .footer_blanks = f.blanks});
  return rows && rows->lines_whole && rows->width == s.names.size();
}

}  // namespace tavrixcore::engine
