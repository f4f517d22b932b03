/*
 * Turns a multi-line error text into rich text, splitting it on newlines and treating a caret line
 * together with the line before it as one unit. The check and the conversion share one caret test,
 * so has_caret_pair is true exactly when to_html writes at least one <pre> block.
 */
#include "foundation/error_text.h"

#include <QStringList>

namespace error_text {

namespace {

// Leading blanks are allowed but nothing may follow the caret: "   ^" passes, while "^ " fails the
// endsWith test.
bool is_caret_line(const QString& line) {
  const QString t = line.trimmed();
  return t == QLatin1String("^") && line.endsWith(QLatin1Char('^'));
}

}  // namespace

bool has_caret_pair(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  // Starts at 1 because a caret on the first line has no expression above it.
  for (qsizetype i = 1; i < lines.size(); ++i)
    if (is_caret_line(lines.at(i))) return true;
  return false;
}

QString to_html(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  QString html;
  QStringList plain;  // lines waiting to be written as ordinary text
  // Writes the waiting lines with <br> only between them, since a <pre> block breaks the line by
  // itself.
  auto flush = [&] {
    if (plain.isEmpty()) return;
    QStringList escaped;
    for (const QString& l : plain) escaped << l.toHtmlEscaped();
    html += escaped.join(QStringLiteral("<br>"));
    plain.clear();
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size() && is_caret_line(lines.at(i + 1))) {
      // Earlier ordinary lines must go out first, or they would land after the pair.
      flush();
      html += QStringLiteral("<pre>") + lines.at(i).toHtmlEscaped() + QLatin1Char('\n') +
              lines.at(i + 1).toHtmlEscaped() + QStringLiteral("</pre>");
      // Skips the caret line, which is already written.
      ++i;
      continue;
    }
    plain << lines.at(i);
  }
  flush();
  return html;
}

}  // namespace error_text
