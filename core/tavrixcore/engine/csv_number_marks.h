#pragma once

#include <QtGlobal>

// The forms of numbers written with decimal marks other than a lone point, as the whole file's scan tells them.
namespace tavrixcore::engine {

struct MarkForm {
  // 1: a number written with a decimal comma ("-2,5", "1.234,5", "1,1e-05"); 2: a whole number with dots between
  // thousands ("1.234"), 3: with two dots or more ("1.234.567"); 4: a whole number with an exponent ("3e-05"), which
  // either decimal mark reads; 0: none of these. An exponent has at most two digits.
  int form = 0;
  int groups = 0;       // the groups of three digits after a dot
  int significant = 0;  // the digits before the exponent from the first that is not 0
};

inline MarkForm mark_form(const char* p, qsizetype n) {
  MarkForm out;
  auto digit = [&](qsizetype i) { return i < n && p[i] >= '0' && p[i] <= '9'; };
  auto count = [&](char ch) { out.significant += out.significant > 0 || ch != '0'; };
  qsizetype i = n > 0 && (p[0] == '-' || p[0] == '+') ? 1 : 0;
  const qsizetype begin = i;
  for (; digit(i); ++i) count(p[i]);
  const qsizetype lead = i - begin;
  if (lead == 0) return {};
  while (lead <= 3 && i + 4 <= n && p[i] == '.' && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4)) {
    for (qsizetype k = 1; k <= 3; ++k) count(p[i + k]);
    i += 4;
    ++out.groups;
  }
  const bool comma = i < n && p[i] == ',';
  if (comma) {
    if (!digit(++i)) return {};
    for (; digit(i); ++i) count(p[i]);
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
  out.form = comma ? 1 : exponent ? (out.groups == 0 ? 4 : 0) : out.groups == 0 ? 0 : out.groups == 1 ? 2 : 3;
  return out;
}

}  // namespace tavrixcore::engine
