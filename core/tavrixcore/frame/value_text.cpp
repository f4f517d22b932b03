/*
 * Turns cell values, doubles and scaled 128-bit integers into text, orders decimal texts by value,
 * and words the notes on infinities left out. The value function picks a rule by the variant's
 * type and hands doubles to the float writer. The two number writers fill a caller's buffer, the
 * float one forward from its start and the decimal one backward from its end. Decimal comparison
 * works on digit strings and never goes through a double, so long numbers keep every digit.
 */
#include "tavrixcore/frame/value_text.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore {

int float_text_to(char* buf, double d) {
  auto put = [buf](const char* s) {
    const int n = static_cast<int>(std::strlen(s));
    std::memcpy(buf, s, static_cast<size_t>(n));
    return n;
  };
  if (std::isnan(d)) return put("nan");
  if (std::isinf(d)) return put(d > 0 ? "inf" : "-inf");
  // Zero is taken here with its sign, before the digit and exponent steps.
  if (d == 0) return put(std::signbit(d) ? "-0.0" : "0.0");
  char sci[40];
  // The scientific form gives digits and exponent apart, so the point can be placed by the rule
  // below.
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
  // from_chars accepts a minus but no plus, so a plus is skipped: "e+16" is read from "16", "e-05"
  // from "-05".
  std::from_chars(p + 1 + (p[1] == '+'), end, exp);
  char* o = buf;
  if (neg) *o++ = '-';
  // 0.0001 has exponent -4 and stays plain, while 0.00001 becomes "1e-05"; 1e15 is plain and 1e16
  // is "1e+16".
  if (exp < -4 || exp > 15) {
    *o++ = digits[0];
    if (nd > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<size_t>(nd - 1));
      o += nd - 1;
    }
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    // The exponent has at least two digits, so a single one gets a zero in front.
    const int a = std::abs(exp);
    if (a < 10) *o++ = '0';
    o = std::to_chars(o, o + 4, a).ptr;
  } else if (exp < 0) {
    *o++ = '0';
    *o++ = '.';
    // For 0.0025 the digits are "25" and the exponent -3, so two zeros go between the point and
    // the digits.
    for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
    std::memcpy(o, digits, static_cast<size_t>(nd));
    o += nd;
  } else {
    const int int_len = exp + 1;
    // All digits lie before the point: 1200 has digits "12" and exponent 3, is filled to four
    // places and ends in ".0".
    if (nd <= int_len) {
      std::memcpy(o, digits, static_cast<size_t>(nd));
      o += nd;
      for (int i = nd; i < int_len; ++i) *o++ = '0';
      *o++ = '.';
      *o++ = '0';
    } else {
      // The point falls inside the digits: 12.5 has "125" and exponent 1, so two digits go before
      // it.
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
  // These types get their ids at run time, so they cannot be case labels above.
  if (id == qMetaTypeId<Timestamp>()) return v.value<Timestamp>().to_string();
  if (id == qMetaTypeId<Timedelta>()) return v.value<Timedelta>().to_string();
  return v.toString();
}

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of u, two at a time, written to end before `end`; returns where they start.
char* u64_chars(uint64_t u, char* end) {
  // 12345 writes "45", then "23", then the single digit 1, each in front of the last.
  while (u >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * u, 2);
  } else {
    *--end = static_cast<char>('0' + u);
  }
  return end;
}

}  // namespace

// For v = -500 and scale 4, the digits "500" are padded to "00500", the point makes "0.0500" and
// the sign comes last: "-0.0500".
char* decimal_chars(__int128 v, int scale, char* end) {
  const bool negative = v < 0;
  // Negated as unsigned, because the lowest 128-bit value has no positive counterpart.
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  char* at = end;
  // 128-bit division is slow: taken once for each 19 digits above 64 bits.
  constexpr uint64_t kTen19 = 10000000000000000000ULL;
  while (u > std::numeric_limits<uint64_t>::max()) {
    char* from = u64_chars(static_cast<uint64_t>(u % kTen19), at);
    u /= kTen19;
    // Each chunk must fill 19 places: a remainder of 7 writes one digit, and without the 18 zeros
    // the higher digits would land right beside it.
    at -= 19;
    while (from > at) *--from = '0';
  }
  at = u64_chars(static_cast<uint64_t>(u), at);
  // At least one digit before the point.
  while (end - at < scale + 1) *--at = '0';
  if (scale > 0) {
    char* point = end - scale;
    // Shifts the digits before the point one place left to open a gap for it; source and target
    // overlap, hence memmove.
    std::memmove(at - 1, at, static_cast<size_t>(point - at));
    --at;
    point[-1] = '.';
  }
  if (negative) *--at = '-';
  return at;
}

namespace {

// A number's digits in positional form: its sign, the digits before the point without leading zeros and those
// after it without trailing zeros.
struct Digits {
  bool negative = false;
  std::string whole, fraction;
};

// Gives none when NumberText::plain returns an empty text.
std::optional<Digits> digits_of(const QString& text) {
  const std::string plain = NumberText::plain(text.toStdString());
  if (plain.empty()) return std::nullopt;
  Digits d;
  std::string_view s = plain;
  if (s.front() == '-' || s.front() == '+') {
    d.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const size_t point = s.find('.');
  d.whole = std::string(s.substr(0, point));
  if (point != std::string_view::npos) d.fraction = std::string(s.substr(point + 1));
  // For a part of zeros only, the search finds nothing and min() makes the erase cover the whole
  // string.
  d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
  // When no other digit is found, npos + 1 wraps to 0 and the whole fraction goes.
  d.fraction.erase(d.fraction.find_last_not_of('0') + 1);
  if (d.whole.empty() && d.fraction.empty()) d.negative = false;  // -0.00 is 0
  return d;
}

// Relies on the trimmed zeros: a longer whole part is then the larger number, and parts of equal
// length order as text.
int magnitude_compare(const Digits& p, const Digits& q) {
  if (p.whole.size() != q.whole.size()) return p.whole.size() < q.whole.size() ? -1 : 1;
  if (const int c = p.whole.compare(q.whole)) return c < 0 ? -1 : 1;
  // Fractions compare from the left at any length: "45" is below "5", and "5" is below "51".
  if (const int c = p.fraction.compare(q.fraction)) return c < 0 ? -1 : 1;
  return 0;
}

}  // namespace

std::optional<int> exact_decimal_compare(const QString& a, const QString& b) {
  const auto x = digits_of(a), y = digits_of(b);
  if (!x && !y) return std::nullopt;
  if (!x || !y) return x ? -1 : 1;
  if (x->negative != y->negative) return x->negative ? -1 : 1;
  // Of two negatives the larger magnitude is the smaller number, so the sides swap: -3 against -2
  // compares 2 with 3 and gives -1.
  return x->negative ? magnitude_compare(*y, *x) : magnitude_compare(*x, *y);
}

QString infinite_left_out(qint64 count, const QString& column, const QString& count_text) {
  const QString n = count_text.isEmpty() ? QString::number(count) : count_text;
  // Both arguments are filled in one call, so a "%1" within a column name stays as it is.
  return column.isEmpty() ? QStringLiteral("%1 infinite left out").arg(n)
                          : QStringLiteral("%1 infinite left out of '%2'").arg(n, column);
}

QString finite_figures_note(const QStringList& left_out) {
  return QStringLiteral("Figures of the finite values; ") + left_out.join(QStringLiteral(", "));
}

}  // namespace tavrixcore
