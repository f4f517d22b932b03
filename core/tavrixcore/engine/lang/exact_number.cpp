/*
 * Turns number text into a DECIMAL form that holds it exactly, by moving the decimal point over a
 * string of digits without going through a double, and picks the SQL that retypes a DECIMAL
 * expression.
 */
#include "tavrixcore/engine/lang/exact_number.h"

#include <QRegularExpression>
#include <algorithm>

namespace tavrixcore::engine::lang {

std::optional<ExactNumber> exact_number(const QString& number_text) {
  static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
  const QRegularExpressionMatch m = form.match(number_text.trimmed());
  // The pattern also lets through an empty text, a lone sign or a lone point, hence the test for
  // digits.
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return std::nullopt;
  QString digits = m.captured(2) + m.captured(3);
  // point counts the digits before the decimal point and may turn negative: 0.0120 starts as 00120
  // with point 1, becomes 12 with point -1 once the zeros go, and ends as 0.012 with width 3 and
  // scale 3.
  int point = int(m.captured(2).size()) + m.captured(4).toInt();
  int lead = 0;
  while (lead < digits.size() && digits[lead] == QLatin1Char('0')) ++lead;
  digits = digits.mid(lead);
  point -= lead;
  while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  if (digits.isEmpty()) return ExactNumber{QStringLiteral("0"), 1, 0};
  // Checked before any padding, so that an exponent such as 9999 does not build a long run of
  // zeros.
  if (point < -kMaxDecimalWidth || point > kMaxDecimalWidth) return std::nullopt;
  QString whole, frac;
  if (point <= 0)
    frac = QString(-point, QLatin1Char('0')) + digits;
  else if (point >= digits.size())
    whole = digits + QString(point - digits.size(), QLatin1Char('0'));
  else {
    whole = digits.left(point);
    frac = digits.mid(point);
  }
  const int width = std::max(1, int(whole.size() + frac.size()));
  if (width > kMaxDecimalWidth) return std::nullopt;
  QString text = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
  text += whole.isEmpty() ? QStringLiteral("0") : whole;
  if (!frac.isEmpty()) text += QLatin1Char('.') + frac;
  return ExactNumber{text, width, int(frac.size())};
}

QString narrowing_function(int width, int scale) { return QStringLiteral("tvx_decimal_%1_%2").arg(width).arg(scale); }

QString exact_as(const QString& sql, int from_width, int width, int scale) {
  if (width > kMaxInt64DecimalWidth && width < from_width && from_width <= kMaxDecimalWidth)
    return QStringLiteral("%1(%2)").arg(narrowing_function(width, scale), sql);
  return QStringLiteral("CAST(%1 AS DECIMAL(%2,%3))").arg(sql).arg(width).arg(scale);
}

}  // namespace tavrixcore::engine::lang
