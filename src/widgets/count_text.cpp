/*
 * Converts row counts to comma-grouped text and back; parse ignores where the commas stand, so
 * "1,2345" reads as 12345.
 */
#include "widgets/count_text.h"

QString CountText::grouped(qint64 count) {
  const bool negative = count < 0;
  QString digits = QString::number(count);
  // The sign must not count as a digit, or -123 would come out as "-,123".
  if (negative) digits.remove(0, 1);
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
    out += digits.at(i);
  }
  return negative ? QLatin1Char('-') + out : out;
}

std::optional<qint64> CountText::parse(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(','));
  if (digits.isEmpty()) return std::nullopt;
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}
