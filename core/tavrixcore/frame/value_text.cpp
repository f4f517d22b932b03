#include "tavrixcore/frame/value_text.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore {

int float_text_to(char* buf, double d) {
  auto put = [buf](const char* s) {
    const int n = static_cast<int>(std::strlen(s));
    std::memcpy(buf, s, static_cast<size_t>(n));
    return n;
  };
  if (std::isnan(d)) return put("nan");
  if (std::isinf(d)) return put(d > 0 ? "inf" : "-inf");
  if (d == 0) return put(std::signbit(d) ? "-0.0" : "0.0");
  char sci[40];
  const char* end = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific).ptr;
  // Shortest round-trip digits, "d.ddde+XX".
  const char* p = sci;
  const bool neg = *p == '-';
  if (neg) ++p;
  char digits[24];
  int nd = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exp);
  char* o = buf;
  if (neg) *o++ = '-';
  if (exp < -4 || exp > 15) {
    *o++ = digits[0];
    if (nd > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<size_t>(nd - 1));
      o += nd - 1;
    }
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    const int a = std::abs(exp);
    if (a < 10) *o++ = '0';
    o = std::to_chars(o, o + 4, a).ptr;
  } else if (exp < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
    std::memcpy(o, digits, static_cast<size_t>(nd));
    o += nd;
  } else {
    const int int_len = exp + 1;
    if (nd <= int_len) {
      std::memcpy(o, digits, static_cast<size_t>(nd));
      o += nd;
      for (int i = nd; i < int_len; ++i) *o++ = '0';
      *o++ = '.';
      *o++ = '0';
    } else {
      std::memcpy(o, digits, static_cast<size_t>(int_len));
      o += int_len;
      *o++ = '.';
      std::memcpy(o, digits + int_len, static_cast<size_t>(nd - int_len));
      o += nd - int_len;
    }
  }
  return static_cast<int>(o - buf);
}

QString float_text(double d) {
  char buf[40];
  return QString::fromLatin1(buf, float_text_to(buf, d));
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
