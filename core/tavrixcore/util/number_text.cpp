/*
 * Classifies number texts by whether a double gives back their digits, and picks one type for a
 * whole column of them. parse() brings a text to the form 0.sig x 10^power; of() derives digit
 * counts, value and kind from that; plain() uses both to write the digits out without exponent or
 * grouping. NumberTally adds up the kinds and keeps the widest digit counts, and column() decides
 * from those totals, so the values need no second pass.
 */
#include "tavrixcore/util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavrixcore {

namespace {

constexpr int kMaxDecimalDigits = 38;
constexpr int kMaxCount = 9999;
// A double's exact decimal expansion has at most 767 significant digits.
constexpr size_t kMaxDoubleDigits = 767;
// Beyond this power of ten no text is a double: far past its range, and the exponent is clamped to it.
constexpr int kMaxPower = 100000;

// Example: "-0012.50" gives sig "1250", power 2 and frac 2, that is 0.1250 x 10^2. ok stays false
// on a refused text, and the other fields then mean nothing.
struct Parsed {
  bool ok = false;
  bool special = false;
  bool nan = false;
  bool negative = false;
  bool point = false;
  bool exponent = false;
  std::string sig;  // significant digits: no leading zeros, trailing zeros kept
  int power = 0;    // the value is 0.sig x 10^power
  int frac = 0;     // digits written after the mark
  int exp = 0;      // the written exponent
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equals_lower(std::string_view t, std::string_view word) {
  if (t.size() != word.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if ((t[i] | 0x20) != word[i]) return false;
  return true;
}

Parsed parse(std::string_view t, char mark) {
  Parsed p;
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) p.negative = t[i++] == '-';
  const std::string_view body = t.substr(i);
  if (equals_lower(body, "inf") || equals_lower(body, "infinity") || equals_lower(body, "nan")) {
    p.ok = p.special = true;
    p.nan = equals_lower(body, "nan");
    return p;
  }
  // Grouping exists just for a ',' mark: "1.234,5" is read as 1234.5, while "1,234" with a '.'
  // mark is refused.
  const char group = mark == ',' ? '.' : '\0';
  std::string digits;
  // group_run is -1 before the first group mark, then counts the digits since the last one.
  int int_count = 0, group_run = -1;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (p.point) {
        ++p.frac;
      } else {
        ++int_count;
        if (group_run >= 0) ++group_run;
      }
    } else if (c == mark && !p.point) {
      if (group_run >= 0 && group_run != 3) return p;
      p.point = true;
    } else if (group != '\0' && c == group && !p.point) {
      if (group_run < 0 ? (int_count < 1 || int_count > 3) : group_run != 3) return p;
      group_run = 0;
    } else {
      return p;
    }
  }
  // The last group needs three digits too: with a ',' mark "1.234" is 1234 and "1.23" is refused.
  if (digits.empty() || (group_run >= 0 && !p.point && group_run != 3)) return p;
  if (i < t.size()) {
    p.exponent = true;
    ++i;
    bool minus = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    if (i >= t.size()) return p;
    long long e = 0;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return p;
      // Clamping at each digit keeps a long exponent from overflowing.
      e = std::min<long long>(e * 10 + (t[i] - '0'), kMaxPower);
    }
    p.exp = static_cast<int>(minus ? -e : e);
  }
  const size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
  p.sig = digits.substr(lead);
  p.power = int_count - static_cast<int>(lead) + p.exp;
  p.ok = true;
  return p;
}

// Whether `d` written with as many significant digits as `p` has gives back p's digits and power.
bool double_gives_back(double d, const Parsed& p) {
  const size_t n = p.sig.size();
  if (n == 0) return d == 0;
  if (n > kMaxDoubleDigits || !std::isfinite(d) || d == 0) return false;
  // A decimal of at most 15 significant digits comes back from its nearest normal double unchanged.
  if (n <= static_cast<size_t>(std::numeric_limits<double>::digits10) &&
      std::fabs(d) >= std::numeric_limits<double>::min())
    return true;
  char buf[kMaxDoubleDigits + 32];
  // Rounds d to n digits for the comparison. For "9007199254740993" the nearest double prints as
  // 9.007199254740992e+15, so the last digit differs and the answer is false.
  const int len = std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(n - 1), std::fabs(d));
  if (len <= 0 || static_cast<size_t>(len) >= sizeof buf) return false;
  const std::string_view s(buf, static_cast<size_t>(len));
  const size_t e = s.find('e');
  if (e == std::string_view::npos || s[0] != p.sig[0]) return false;
  if (n > 1 && s.substr(2, e - 2) != std::string_view(p.sig).substr(1)) return false;
  int power = 0;
  const char* from = s.data() + e + 1;
  if (*from == '+') ++from;
  std::from_chars(from, s.data() + s.size(), power);
  // The printed form has one digit before the point and 0.sig has none, hence the + 1.
  return power + 1 == p.power;
}

int clamp_count(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, kMaxCount)); }

}  // namespace

NumberText NumberText::of(std::string_view text, char mark) {
  NumberText out;
  const Parsed p = parse(text, mark);
  if (!p.ok) return out;
  if (p.special) {
    out.kind = Kind::SPECIAL;
    out.value = p.nan
                    ? std::numeric_limits<double>::quiet_NaN()
                    : (p.negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    return out;
  }
  const bool zero = p.sig.empty();
  out.whole_digits = zero ? 0 : clamp_count(p.power);
  // "1.5e-3" has frac 1 and exp -3, so scale 4, as in 0.0015; "1.5e3" gives -2, clamped to 0.
  out.scale = clamp_count(static_cast<long long>(p.frac) - p.exp);
  const bool fits = out.whole_digits + out.scale <= kMaxDecimalDigits;
  if (!p.point && !p.exponent) {
    int64_t v = 0;
    const std::string s = (p.negative ? "-" : "") + (zero ? std::string("0") : p.sig);
    // Fails when the number is outside int64_t; strtod then gives the nearest double.
    if (std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc()) {
      out.value = static_cast<double>(v);
      out.kind = double_gives_back(out.value, p) ? Kind::WHOLE : Kind::WHOLE_INEXACT;
    } else {
      out.value = std::strtod(s.c_str(), nullptr);
      out.kind = fits ? Kind::WIDE_WHOLE : Kind::LONG;
    }
    return out;
  }
  if (zero) {
    out.value = p.negative ? -0.0 : 0.0;
    out.kind = Kind::FLOAT;
    return out;
  }
  // Past a double's range on either side: no digit count brings it back.
  if (p.power > 310 || p.power < -325) {
    // 0.sig is at least 0.1, so power 311 already means 1e310 or more.
    out.kind = Kind::BEYOND;
    out.value = p.power > 0 ? (p.negative ? -HUGE_VAL : HUGE_VAL) : 0;
    return out;
  }
  const std::string s = (p.negative ? "-0." : "0.") + p.sig + "e" + std::to_string(p.power);
  // from_chars rounds as strtod does, without its locale and multi-precision paths for short inputs.
  if (std::from_chars(s.data(), s.data() + s.size(), out.value).ec != std::errc() || std::isinf(out.value) ||
      out.value == 0) {
    out.kind = Kind::BEYOND;
    out.value = p.power > 0 ? (p.negative ? -HUGE_VAL : HUGE_VAL) : 0;
    return out;
  }
  if (double_gives_back(out.value, p)) {
    out.kind = Kind::FLOAT;
  } else if (std::fabs(out.value) < std::numeric_limits<double>::min() && !fits) {
    // Below the floats of full precision ("2.5e-324" comes back as 5e-324), where no decimal of 38 digits reaches.
    out.kind = Kind::BEYOND;
    out.value = 0;
  } else {
    // "9007199254740993.0" becomes DECIMAL here: the double loses the final 3, and 16 + 1 digits
    // fit in 38.
    out.kind = fits ? Kind::DECIMAL : Kind::LONG;
  }
  return out;
}

std::string NumberText::plain(std::string_view text, char mark, int min_scale) {
  const NumberText n = of(text, mark);
  // A FLOAT can fail the digit limit too: "1e50" needs 51 whole digits.
  if (n.kind == Kind::TEXT || n.kind == Kind::SPECIAL || n.kind == Kind::LONG || n.kind == Kind::BEYOND ||
      n.whole_digits + n.scale > kMaxDecimalDigits)
    return {};
  const Parsed p = parse(text, mark);
  const int size = static_cast<int>(p.sig.size());
  const int scale = std::max(n.scale, min_scale);
  std::string out;
  if (p.negative && size > 0) out += '-';
  if (n.whole_digits == 0) out += '0';
  // Positions past sig are zeros the exponent adds: "15e2" has sig "15" and power 4, giving
  // "1500".
  for (int k = 0; k < n.whole_digits; ++k) out += k < size ? p.sig[k] : '0';
  if (scale > 0) out += '.';
  for (int j = 0; j < scale; ++j) {
    // k is negative for zeros right after the point: "0.05" has power -1, so j = 0 writes '0' and
    // j = 1 writes '5'.
    const int k = p.power + j;
    out += k >= 0 && k < size ? p.sig[k] : '0';
  }
  return out;
}

void NumberTally::add(NumberText::Kind kind, int whole, int scale_digits, qint64 times) {
  counts[static_cast<int>(kind)] += times;
  // These kinds carry no usable digit counts, so they must not widen the column.
  if (kind == NumberText::Kind::TEXT || kind == NumberText::Kind::SPECIAL) return;
  whole_digits = std::max(whole_digits, whole);
  scale = std::max(scale, scale_digits);
}

void NumberTally::add(const NumberText& n) { add(n.kind, n.whole_digits, n.scale); }

NumberTally::Column NumberTally::column() const {
  using K = NumberText::Kind;
  if (values() == 0) return Column::EMPTY;
  // The order of these tests is a precedence: one TEXT outweighs the rest, then BEYOND, then LONG.
  if (count(K::TEXT) > 0) return Column::TEXT;
  if (count(K::BEYOND) > 0) return Column::BEYOND;
  if (count(K::LONG) > 0) return Column::LONG;
  const bool fractions = count(K::FLOAT) + count(K::DECIMAL) + count(K::SPECIAL) > 0;
  if (!fractions) return count(K::WIDE_WHOLE) > 0 ? Column::WIDE_INTEGER : Column::INTEGER;
  // A FLOAT column needs every value to survive as a double; a single DECIMAL, WHOLE_INEXACT or
  // WIDE_WHOLE rules it out.
  if (count(K::DECIMAL) + count(K::WHOLE_INEXACT) + count(K::WIDE_WHOLE) == 0) return Column::FLOAT;
  // Infinity and NaN have no decimal form, so such a mix becomes LONG.
  if (count(K::SPECIAL) > 0) return Column::LONG;
  // Values that fit alone can fail together: 30 whole digits in one and 20 decimals in another
  // need 50.
  return whole_digits + scale <= kMaxDecimalDigits ? Column::DECIMAL : Column::LONG;
}

}  // namespace tavrixcore
