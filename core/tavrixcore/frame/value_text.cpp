#include "tavrixcore/frame/value_text.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore {

QString float_text(double d) {
  if (std::isnan(d)) return QStringLiteral("nan");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  if (d == 0) return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);  // shortest round-trip digits, "d.ddde+XX"
  const auto epos = sci.find('e');
  const int exp = std::stoi(sci.substr(epos + 1));
  std::string mant = sci.substr(0, epos);
  const bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out;
  if (exp < -4 || exp > 15) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    out += eb;
  } else if (exp < 0) {
    out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  } else {
    const size_t int_len = static_cast<size_t>(exp) + 1;
    if (digits.size() <= int_len) {
      out = digits + std::string(int_len - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  }
  if (neg) out.insert(out.begin(), '-');
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString value_text(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  const int id = v.metaType().id();
  switch (id) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
      return float_text(v.toDouble());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
      return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return QString::number(v.toULongLong());
    case QMetaType::QDateTime:
      return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
      break;
  }
  if (id == qMetaTypeId<Timestamp>()) return v.value<Timestamp>().to_string();
  if (id == qMetaTypeId<Timedelta>()) return v.value<Timedelta>().to_string();
  return v.toString();
}

}  // namespace tavrixcore
