#include "tavrixcore/engine/csv_title_rows.h"

#include <QFile>

#include <algorithm>

#include "tavrixcore/engine/csv_first_lines.h"

namespace tavrixcore::engine {

namespace {

constexpr int MAX_TITLES = 10;

}  // namespace

std::optional<CsvSniff> sniff_below_title_lines(const QString& path, char delim, char quote, bool latin1) {
  if (delim == '\0') return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QList<QByteArray> lines;
  while (lines.size() < MAX_TITLES + 3 && !f.atEnd()) {
    QByteArray line = f.readLine(1 << 16);
    if (!line.endsWith('\n')) return std::nullopt;
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    lines << line;
  }
  if (!lines.isEmpty() && lines[0].startsWith("\xEF\xBB\xBF")) lines[0].remove(0, 3);
  const QByteArray sep(1, delim);
  const auto width = [&](const QByteArray& line) { return split_fields(line, sep, quote).size(); };
  const auto filled = [&](const QByteArray& line) {
    const QList<QByteArray> fields = split_fields(line, sep, quote);
    return std::count_if(fields.begin(), fields.end(), [](const QByteArray& v) { return !v.trimmed().isEmpty(); });
  };
  for (qsizetype k = 1; k + 2 < lines.size() && k <= MAX_TITLES; ++k) {
    const qsizetype w = lines[k].isEmpty() ? 0 : width(lines[k]);
    if (w < 2 || width(lines[k + 1]) != w || width(lines[k + 2]) != w) continue;
    // Title lines: blank, a '#' comment, less than half filled, or one field with no separator at all.
    bool titles = true;
    for (qsizetype i = 0; i < k; ++i) {
      const QByteArray& above = lines[i];
      if (above.isEmpty()) continue;
      if ((quote != '\0' && above.contains(quote)) || above.trimmed().isEmpty()) return std::nullopt;
      const qsizetype n = filled(above);
      titles = titles && (above.trimmed().startsWith('#') || n * 2 < w || (n == 1 && !above.contains(delim)));
    }
    // Or a block of lines of any width, no comment among them, above blank lines, over a full line of names and a row
    // that is none; a line of names as wide in the block may be the header, the block its rows.
    qsizetype blank = 0;
    while (blank < k && !lines[blank].isEmpty() && !lines[blank].trimmed().startsWith('#')) ++blank;
    bool block = blank > 0 && blank < k && filled(lines[k]) == w && names_line(split_fields(lines[k], sep, quote)) &&
                 !names_line(split_fields(lines[k + 1], sep, quote));
    for (qsizetype i = blank; i < k; ++i) block = block && lines[i].isEmpty();
    for (qsizetype i = 0; i < blank; ++i)
      block = block && !(width(lines[i]) == w && names_line(split_fields(lines[i], sep, quote)));
    if (!titles && !block) return std::nullopt;
    return sniff_of_first_lines(path, delim, quote, nullptr, latin1, k, false, true);
  }
  return std::nullopt;
}

bool scan_keeps_title_rows(const QuoteScan& scan, const QString& path, const CsvSniff& s) {
  if (!scan.read || !scan.columns_whole || scan.quoted_line_ends != 0 || s.delim.size() != 1 || s.skip < 1 ||
      s.names.size() < 2 || !(scan.follows_quoting() || scan.quoted_fields == 0))
    return false;
  // The skipped lines' records, by their width (blank lines are none).
  QMap<qint64, qint64> below = scan.records_by_fields;
  qint64 records = 0;
  for (const qint64 n : below) records += n;
  qint64 blanks = 0;
  bool first = true;
  const auto take = [&](const QByteArray& line) {
    const QByteArrayView text = first && line.startsWith("\xEF\xBB\xBF") ? QByteArrayView(line).sliced(3) : line;
    first = false;
    if (text.isEmpty()) {
      ++blanks;
      return true;
    }
    return (below[text.count(s.delim.at(0).toLatin1()) + 1] -= 1) >= 0;
  };
  if (!take_first_lines(path, s.skip, take)) return false;
  below.removeIf([](const auto& it) { return it.value() == 0; });
  // No blank line below the skipped ones: every line end a record's.
  return below.size() == 1 && below.firstKey() == s.names.size() &&
         (records + blanks == scan.line_ends || records + blanks == scan.line_ends + 1);
}

}  // namespace tavrixcore::engine
