#include "tavrixcore/engine/csv_dialect.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

// The words a delimited read's notes and errors use: lists of lines, the lines of byte offsets, the engine's reasons.
namespace tavrixcore::engine {

QString lines_text(const QList<qint64>& lines, qint64 total) {
  constexpr int SHOWN = 10;
  if (total < 0) total = lines.size();
  QStringList shown;
  for (int i = 0; i < lines.size() && i < SHOWN; ++i) shown << QString::number(lines[i]);
  QString text = (total == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + shown.join(QStringLiteral(", "));
  if (total > shown.size()) text += QStringLiteral(" and %1 more").arg(total - shown.size());
  return text;
}

QList<qint64> lines_at(const QString& path, QList<qint64> offsets) {
  std::sort(offsets.begin(), offsets.end());
  QList<qint64> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  qint64 line = 1, pos = 0;
  int k = 0;
  // An offset on the line end of a line without text (a blank line of a CRLF file) names the next line that
  // holds text; one on the end of a line with text names that line.
  bool pending = false, has_text = false;
  auto add = [&out](qint64 l) {
    if (out.isEmpty() || out.last() != l) out << l;
  };
  while (k < offsets.size() || pending) {
    const QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty()) break;
    for (qsizetype i = 0; i < chunk.size() && (k < offsets.size() || pending); ++i, ++pos) {
      const bool line_end = chunk[i] == '\n' || chunk[i] == '\r';
      if (pending && !line_end) {
        add(line);
        pending = false;
      }
      while (k < offsets.size() && offsets[k] == pos) {
        if (line_end && !has_text)
          pending = true;
        else
          add(line);
        ++k;
      }
      if (!line_end) has_text = true;
      if (chunk[i] == '\n') {
        ++line;
        has_text = false;
      }
    }
  }
  if (pending) add(line);
  return out;
}

QList<qint64> lines_of_rows(const RowPlaces& places, QList<qint64> rows) {
  std::sort(rows.begin(), rows.end());
  if (places.placed_to >= 0) rows.erase(std::upper_bound(rows.begin(), rows.end(), places.placed_to), rows.end());
  QList<qint64> out;
  QFile f(places.path);
  if (rows.isEmpty() || !f.open(QIODevice::ReadOnly)) return out;
  qint64 line = 1, row = 0, inside = 0;  // inside: lines of the current row's values still to pass
  int k = 0;
  QByteArray text;  // the start of the current line, enough to tell a blank or comment line
  const auto line_done = [&] {
    if (inside > 0) {
      --inside;
    } else if (line > places.above && (places.kept ? places.kept(line) : true)) {
      const bool blank = text.isEmpty() || text == "\r";
      const bool comment = places.comment != '\0' && text.startsWith(places.comment);
      if ((places.blank_rows || !blank) && !comment) {
        ++row;
        inside = places.line_ends.value(row);
        while (k < rows.size() && rows[k] < row) ++k;
        if (k < rows.size() && rows[k] == row) out << line;
      }
    }
    ++line;
    text.clear();
  };
  while (k < rows.size()) {
    const QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty()) break;
    qsizetype start = 0;
    while (k < rows.size()) {
      const qsizetype end = chunk.indexOf('\n', start);
      if (text.size() < 2) text += chunk.mid(start, std::min<qsizetype>(2, (end < 0 ? chunk.size() : end) - start));
      if (end < 0) break;
      line_done();
      start = end + 1;
    }
  }
  // A last line without a line end.
  if (k < rows.size() && !text.isEmpty()) line_done();
  return out;
}

QString csv_reason_in_user_words(const QString& engine_reason) {
  const QString lower = engine_reason.toLower();
  if (lower.contains(QLatin1String("null_padding")) && lower.contains(QLatin1String("quoted new line")))
    return QStringLiteral("rows of uneven length and quoted line breaks could not be read together");
  if (lower.contains(QLatin1String("unterminated quote"))) return QStringLiteral("a quoted value is not closed");
  static const QRegularExpression columns(QStringLiteral("expected number of columns: (\\d+) found: (\\d+)"));
  const auto m = columns.match(lower);
  if (m.hasMatch())
    return QStringLiteral("the row has %1 fields where the header has %2").arg(m.captured(2), m.captured(1));
  static const QRegularExpression advice(
      QStringLiteral("\\b(parallel|null_padding|strict_mode|ignore_errors|store_rejects|auto_detect|sample_size|"
                     "max_line_size|buffer_size|all_varchar|quote|escape|delim|skip|header)\\s*=|null_padding|"
                     "strict_mode|ignore_errors|please disable|possible (fix|solution)"));
  if (advice.match(lower).hasMatch()) return QStringLiteral("the line cannot be read");
  return engine_reason;
}

}  // namespace tavrixcore::engine
