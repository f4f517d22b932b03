#include "foundation/number_format_util.h"

#include <QLocale>
#include <charconv>
#include <cmath>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

NumberFormatUtil::NumberFormatUtil(bool use_less_space, bool use_thousand_separator) {
  try {
    // Only the decimal mark of the process's conventions is taken; digits are never grouped.
    const QString mark = QLocale::system().decimalPoint();
    if (mark.size() == 1) decimal_point = mark;
  } catch (...) {
    decimal_point = QStringLiteral(".");
  }
  thousands_sep.clear();
  if (!use_thousand_separator) thousands_sep.clear();
  int_formatter = {0, true};
  this->use_less_space = use_less_space;
  float_formatter_up_to_001 = {use_less_space ? 4 : 5, false};
  float_formatter_up_to_1 = {use_less_space ? 3 : 4, false};
  float_formatter_up_to_1k = {use_less_space ? 2 : 3, false};
  float_formatter_up_to_10k = {use_less_space ? 1 : 4, true};
  float_formatter_up_to_100k = {use_less_space ? 1 : 3, true};
  float_formatter_up_to_10m = {use_less_space ? 1 : 2, true};
  float_formatter_above_10m = {1, true};
}

QString NumberFormatUtil::format_float(std::optional<double> value) const {
  if (!value) return {};
  const double v = *value;
  // From 1e17 on, fixed digits would print more than a double holds: its shortest exact text instead, or six
  // significant digits where space is short.
  if (std::isfinite(v) && std::fabs(v) >= 1e17) {
    char buf[64];
    const auto res = use_less_space ? std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific, 5)
                                    : std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
    if (res.ec != std::errc()) throw tavrixcore::InvalidInputError(QStringLiteral("Cannot format number"));
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    if (mantissa.contains(QLatin1Char('.'))) {
      while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
      if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    mantissa += text.mid(e);
    return mantissa.replace(QLatin1Char('.'), decimal_point);
  }
  // NaN compares false everywhere and so falls through to the last rung.
  const FloatPattern* pattern = &float_formatter_above_10m;
  if (v < 0.01)
    pattern = &float_formatter_up_to_001;
  else if (v < 1)
    pattern = &float_formatter_up_to_1;
  else if (v < 1000)
    pattern = &float_formatter_up_to_1k;
  else if (v < 10000)
    pattern = &float_formatter_up_to_10k;
  else if (v < 100000)
    pattern = &float_formatter_up_to_100k;
  else if (v < 9999999)
    pattern = &float_formatter_up_to_10m;
  QString text = _apply(*pattern, v);
  if (!std::isfinite(v)) return text;
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  while (text.endsWith(decimal_point)) text.chop(decimal_point.size());
  return text;
}

QString NumberFormatUtil::format_int(std::optional<qint64> value) const {
  if (!value) return {};
  return _apply_int(*value);
}

QVariant NumberFormatUtil::format_number(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return QString();
  try {
    switch (value.typeId()) {
      case QMetaType::Double:
      case QMetaType::Float:
        return format_float(value.toDouble());
      case QMetaType::Bool:
        return _apply_int(value.toBool() ? 1 : 0);
      case QMetaType::Int:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::Char:
      case QMetaType::SChar:
        return _apply_int(value.toLongLong());
      case QMetaType::UInt:
      case QMetaType::ULong:
      case QMetaType::UShort:
      case QMetaType::UChar:
        return _apply_int(value.toLongLong());
      case QMetaType::ULongLong:
        return _group(QString::number(value.toULongLong()));
      case QMetaType::QString:
        return value.toString();
      default:
        break;
    }
    if (!value.canConvert<QString>())
      throw tavrixcore::InvalidInputError(QStringLiteral("Cannot format a value of type ") +
                                          QString::fromLatin1(value.typeName()));
    return value.toString();
  } catch (...) {
    if (tavrixcore::CoreDef::DEBUG) throw;
    return value;
  }
}

QString NumberFormatUtil::_apply(const FloatPattern& pattern, double value) const {
  // std::to_chars is locale-independent and correctly rounded from the binary value (ties to even).
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, pattern.decimals);
  if (res.ec != std::errc()) throw tavrixcore::InvalidInputError(QStringLiteral("Cannot format number"));
  QString text = QString::fromLatin1(buf, res.ptr - buf);
  if (!std::isfinite(value)) return text;
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QString int_part = dot < 0 ? text : text.left(dot);
  const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
  if (pattern.grouped) int_part = _group(int_part);
  return frac.isEmpty() ? int_part : int_part + decimal_point + frac;
}

QString NumberFormatUtil::_apply_int(qint64 value) const { return _group(QString::number(value)); }

QString NumberFormatUtil::_group(const QString& digits) const {
  if (thousands_sep.isEmpty()) return digits;
  const bool negative = digits.startsWith(QLatin1Char('-'));
  QString body = negative ? digits.mid(1) : digits;
  for (qsizetype pos = body.size() - 3; pos > 0; pos -= 3) body.insert(pos, thousands_sep);
  return negative ? QLatin1Char('-') + body : body;
}
