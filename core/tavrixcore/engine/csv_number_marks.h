#pragma once

#include <QtGlobal>

// The forms of numbers written with decimal marks other than a lone point, as the whole file's scan tells them.
namespace tavrixcore::engine {

struct MarkForm {
  // 1: a number written with a decimal comma ("-2,5", "1.234,5", "1,1e-05"); 2: a whole number with dots between
  // thousands ("1.234"), 3: with two dots or more ("1.234.567"); 4: a whole number with an exponent ("3e-05"), which
  // either decimal mark reads; 5: an infinity ("inf", "-Infinity", any case); 6: a whole number with blanks around it
  // ("12 "); 7: a number with commas between thousands, of two commas or more or with a decimal point ("1,234,567",
  // "12,345.67"; "1,234" alone is of form 1); 0: none of these. An exponent has at most two digits.
  int form = 0;
  int groups = 0;       // the groups of three digits after a dot (form 7: after a comma)
  int significant = 0;  // the digits before the exponent from the first that is not 0
  bool padded = false;  // blanks (spaces, tabs) around it
  bool whole = false;   // digits alone, with a sign or not
  bool exponent = false;
  // A decimal comma's digits before it (leading zeros not counted, dots left out) and after it; form 7: the digits
  // before the point (commas left out) and after it.
  int whole_digits = 0, scale = 0;
};

// A value after its sign is "inf" or "infinity", any case.
inline bool infinity_word(const char* p, qsizetype n) {
  auto is = [&](const char* w, qsizetype size) {
    if (n != size) return false;
    for (qsizetype k = 0; k < size; ++k)
      if ((p[k] | 0x20) != w[k]) return false;
    return true;
  };
  return n > 0 && (p[0] | 0x20) == 'i' && (is("inf", 3) || is("infinity", 8));
}

// The form of a value with no blanks around it.
inline MarkForm bare_mark_form(const char* p, qsizetype n) {
  MarkForm out;
  auto digit = [&](qsizetype i) { return i < n && p[i] >= '0' && p[i] <= '9'; };
  auto count = [&](char ch) { out.significant += out.significant > 0 || ch != '0'; };
  qsizetype i = n > 0 && (p[0] == '-' || p[0] == '+') ? 1 : 0;
  if (infinity_word(p + i, n - i)) {
    out.form = 5;
    return out;
  }
  const qsizetype begin = i;
  for (; digit(i); ++i) count(p[i]);
  const qsizetype lead = i - begin;
  if (lead == 0) return {};
  if (i == n) {
    out.whole = true;
    return out;
  }
  while (lead <= 3 && i + 4 <= n && p[i] == '.' && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4)) {
    for (qsizetype k = 1; k <= 3; ++k) count(p[i + k]);
    i += 4;
    ++out.groups;
  }
  if (out.groups == 0 && lead <= 3 && i + 4 <= n && p[i] == ',') {
    // Commas between thousands, a decimal point after them or not: form 7 where no decimal comma reads it.
    qsizetype k = i;
    int groups = 0, significant = out.significant;
    while (k + 4 <= n && p[k] == ',' && digit(k + 1) && digit(k + 2) && digit(k + 3) && !digit(k + 4)) {
      for (qsizetype j = 1; j <= 3; ++j) significant += significant > 0 || p[k + j] != '0';
      k += 4;
      ++groups;
    }
    const bool point = k + 1 < n && p[k] == '.' && digit(k + 1);
    const int whole = significant;
    const qsizetype after = k + 1;
    if (point)
      for (++k; digit(k); ++k) significant += significant > 0 || p[k] != '0';
    if (k == n && (groups >= 2 || (groups == 1 && point))) {
      out.form = 7;
      out.groups = groups;
      out.significant = significant;
      out.whole_digits = whole;
      out.scale = point ? static_cast<int>(k - after) : 0;
      return out;
    }
  }
  const bool comma = i < n && p[i] == ',';
  if (comma) {
    out.whole_digits = out.significant;
    const qsizetype after = ++i;
    if (!digit(i)) return {};
    for (; digit(i); ++i) count(p[i]);
    out.scale = static_cast<int>(i - after);
  }
  bool exponent = false;
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    if (++i < n && (p[i] == '+' || p[i] == '-')) ++i;
    const qsizetype from = i;
    while (digit(i)) ++i;
    if (i == from || i - from > 2) return {};
    exponent = true;
  }
  if (i != n) return {};
  out.exponent = exponent;
  out.form = comma ? 1 : exponent ? (out.groups == 0 ? 4 : 0) : out.groups == 0 ? 0 : out.groups == 1 ? 2 : 3;
  return out;
}

// Whether a decimal comma of `whole_digits` before it (leading zeros not counted) and `scale` after it, no dots
// before it nor an exponent, could as well separate thousands ("1,234", "12,500", "7,000"; not "0,500", "1,25").
constexpr bool comma_could_group(int whole_digits, int scale) {
  return whole_digits >= 1 && whole_digits <= 3 && scale == 3;
}
inline bool comma_could_group(const MarkForm& m) {
  return m.form == 1 && m.groups == 0 && !m.exponent && comma_could_group(m.whole_digits, m.scale);
}

inline bool mark_blank(char c) { return c == ' ' || c == '\t'; }

// The form of a value, blanks around it allowed (a whole number only so: form 6).
inline MarkForm mark_form(const char* p, qsizetype n) {
  if (n == 0 || (!mark_blank(p[0]) && !mark_blank(p[n - 1]))) return bare_mark_form(p, n);
  qsizetype b = 0, e = n;
  while (b < e && mark_blank(p[b])) ++b;
  while (e > b && mark_blank(p[e - 1])) --e;
  MarkForm out = bare_mark_form(p + b, e - b);
  out.padded = true;
  if (out.whole) out.form = 6;
  return out;
}

}  // namespace tavrixcore::engine
