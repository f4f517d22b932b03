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
