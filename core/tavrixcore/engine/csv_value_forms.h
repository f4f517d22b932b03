#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavrixcore/engine/csv_number_marks.h"
#include "tavrixcore/engine/csv_scan.h"

// The forms of one field's value as the whole file's scan counts them; inline, as the scan asks them of every field.
namespace tavrixcore::engine::value_forms {

// Digits from p[i] on, at least `least` and at most `most` of them, with no digit after: their value.
inline bool digits_at(const char* p, qsizetype n, qsizetype& i, int least, int most, int& value) {
  const qsizetype begin = i;
  value = 0;
  for (; i < n && i - begin < most && p[i] >= '0' && p[i] <= '9'; ++i) value = value * 10 + (p[i] - '0');
  return i - begin >= least && !(i < n && p[i] >= '0' && p[i] <= '9');
}

inline int days_in(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// A time of day from p[i] on: H:MM:SS with at most six digits of a second's fraction; `minutes`: H:MM too.
inline bool time_at(const char* p, qsizetype n, qsizetype& i, unsigned& form, bool minutes = false) {
  int h = 0, m = 0, sec = 0;
  if (!digits_at(p, n, i, 1, 2, h) || h > 23 || i >= n || p[i] != ':') return false;
  ++i;
  if (!digits_at(p, n, i, 2, 2, m) || m > 59) return false;
  if (minutes && i == n) {
    form |= ColumnValues::NO_SECONDS;
    return true;
  }
  if (i >= n || p[i] != ':') return false;
  ++i;
  if (!digits_at(p, n, i, 2, 2, sec) || sec > 59) return false;
  if (i < n && p[i] == '.') {
    const qsizetype begin = ++i;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
    if (i == begin || i - begin > 6) return false;
    form |= ColumnValues::SECOND_FRACTION;
  }
  return true;
}

// The microseconds of a time of day time_at has read (H:MM, H:MM:SS or H:MM:SS.ffffff) from p[0] on.
inline qint64 micros_of_day(const char* p, qsizetype n) {
  qint64 parts[3] = {0, 0, 0}, fraction = 0;
  int part = 0, fraction_digits = -1;
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] == ':')
      ++part;
    else if (p[i] == '.')
      fraction_digits = 0;
    else if (fraction_digits >= 0 && ++fraction_digits <= 6)
      fraction = fraction * 10 + (p[i] - '0');
    else if (fraction_digits < 0)
      parts[part] = parts[part] * 10 + (p[i] - '0');
  }
  for (; fraction_digits >= 0 && fraction_digits < 6; ++fraction_digits) fraction *= 10;
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000000 + fraction;
}

// Whether a day (year, month, day; `day_known` false where the value leaves day and month open) is beyond the times
// a frame holds: nanoseconds in 64 bits, 1677-09-21 00:12:43.145224193 to 2262-04-11 23:47:16.854775807. A date
// (no `time`) is within from 1677-09-22 to 2262-04-11; a timestamp on the first or last day by its time of day
// (`time`, of `time_size` bytes): to the microsecond, from 00:12:43.145225 on the first, to 23:47:16.854775 on the
// last.
inline bool far_day(int year, int month, int day, bool day_known, const char* time = nullptr, qsizetype time_size = 0) {
  if (year < 1677 || year > 2262) return true;
  if (!day_known || (year > 1677 && year < 2262)) return false;
  const int md = month * 100 + day;
  if (year == 1677) return md < 921 || (md == 921 && (!time || micros_of_day(time, time_size) < 763145225LL));
  return md > 411 || (md == 411 && time && micros_of_day(time, time_size) > 85636854775LL);
}

// A value that begins with a digit as a date, a timestamp or a time (a day that no calendar has is other text);
// `far`: a date or timestamp beyond the days a frame holds (see far_day). Every form, read part by part.
inline ColumnValues::Kind time_kind_by_parts(const char* p, qsizetype n, unsigned& form, bool& far) {
  using K = ColumnValues;
  qsizetype i = 0;
  int a = 0, b = 0, c = 0;
  if (!digits_at(p, n, i, 1, 4, a) || i >= n) return K::OTHER;
  const qsizetype a_digits = i;
  const char sep = p[i];
  unsigned f = 0;
  if (sep == ':') {
    i = 0;
    if (!time_at(p, n, i, f, true) || i != n) return K::OTHER;
    form = f;
    return K::TIME;
  }
  if (sep != '-' && sep != '/' && sep != '.') return K::OTHER;
  ++i;
  if (!digits_at(p, n, i, 1, 2, b) || i >= n || p[i] != sep) return K::OTHER;
  const qsizetype c_begin = ++i;
  if (!digits_at(p, n, i, 1, 4, c)) return K::OTHER;
  const qsizetype c_digits = i - c_begin;
  f = sep == '-' ? K::DASH : sep == '/' ? K::SLASH : K::DOT;
  int year = a, month = b, day = c;
  bool day_known = true;
  if (a_digits == 4 && c_digits <= 2) {
    if (a < 1 || b < 1 || b > 12 || c < 1 || c > days_in(b, a)) return K::OTHER;
    f |= K::YEAR_FIRST;
  } else if (a_digits <= 2 && c_digits == 4) {
    const bool dmy = c >= 1 && b >= 1 && b <= 12 && a >= 1 && a <= days_in(b, c);
    const bool mdy = c >= 1 && a >= 1 && a <= 12 && b >= 1 && b <= days_in(a, c);
    if (!dmy && !mdy) return K::OTHER;
    f |= K::YEAR_LAST | (dmy ? 0U : unsigned(K::NOT_DAY_FIRST)) | (mdy ? 0U : unsigned(K::NOT_MONTH_FIRST)) |
         (dmy && mdy && a != b ? unsigned(K::ORDER_TELLS) : 0U);
    year = c;
    month = dmy ? b : a;
    day = dmy ? a : b;
    day_known = !(dmy && mdy) || a == b;
  } else {
    return K::OTHER;
  }
  if (i == n) {
    form = f;
    far = far_day(year, month, day, day_known);
    return K::DATE;
  }
  if (p[i] != 'T' && p[i] != ' ') return K::OTHER;
  f |= p[i] == 'T' ? K::T_BETWEEN : K::BLANK_BETWEEN;
  const qsizetype time_begin = ++i;
  if (!time_at(p, n, i, f, true) || i != n) return K::OTHER;
  form = f;
  far = far_day(year, month, day, day_known, p + time_begin, n - time_begin);
  return K::TIMESTAMP;
}

// The 8 bytes from p on, the first in the lowest byte.
inline quint64 eight_bytes(const char* p) {
  quint64 w = 0;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Whether the bytes of `w` that `mask` selects (0xFF each) are all digits.
inline bool digits_in(quint64 w, quint64 mask) {
  const quint64 high = ((w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) & mask;
  const quint64 over_nine = ((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0x1010101010101010ULL & mask;
  return (high | over_nine) == 0;
}

// What time_kind_by_parts makes of a value; the commonest forms, "2024-01-31", "2024-01-31 10:30" and
// "2024-01-31 10:30:00" (or 'T' between), read at their fixed places, their digits checked 8 bytes at a time.
inline ColumnValues::Kind time_kind(const char* p, qsizetype n, unsigned& form, bool& far) {
  using K = ColumnValues;
  if ((n != 10 && n != 16 && n != 19) || p[4] != '-' || p[7] != '-') return time_kind_by_parts(p, n, form, far);
  // The year's and the month's digits (bytes 0-3, 5-6), the day's (8-9).
  if (!digits_in(eight_bytes(p), 0x00FFFF00FFFFFFFFULL) || !digits_in(eight_bytes(p + 2), 0xFFFF000000000000ULL))
    return time_kind_by_parts(p, n, form, far);
  const auto digit = [p](int k) { return p[k] - '0'; };
  const int month = digit(5) * 10 + digit(6), day = digit(8) * 10 + digit(9);
  if (month < 1 || month > 12 || day < 1) return time_kind_by_parts(p, n, form, far);
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  if (year < 1 || day > days_in(month, year)) return K::OTHER;
  unsigned f = K::DASH | K::YEAR_FIRST;
  if (n == 10) {
    form = f;
    far = far_day(year, month, day, true);
    return K::DATE;
  }
  if (p[10] != ' ' && p[10] != 'T') return K::OTHER;
  // The hour's and the minute's digits (bytes 11-12, 14-15), the second's (17-18).
  const bool digits = n == 19 ? digits_in(eight_bytes(p + 11), 0xFFFF00FFFF00FFFFULL)
                              : digits_in(eight_bytes(p + 8), 0xFFFF00FFFF000000ULL);
  if (!digits || p[13] != ':' || (n == 19 && p[16] != ':')) return time_kind_by_parts(p, n, form, far);
  const int hour = digit(11) * 10 + digit(12), minute = digit(14) * 10 + digit(15);
  const int second = n == 19 ? digit(17) * 10 + digit(18) : 0;
  if (hour > 23 || minute > 59 || second > 59) return K::OTHER;
  f |= (p[10] == 'T' ? K::T_BETWEEN : K::BLANK_BETWEEN) | (n == 16 ? K::NO_SECONDS : 0U);
  form = f;
  far = far_day(year, month, day, true, p + 11, n - 11);
  return K::TIMESTAMP;
}

// A date or timestamp of the engine's own form (year first, dashes) but for a year written with a sign or more than
// four digits ("-0044-03-15", "10000-01-01", "+12024-06-02T10:30:15"): the scan's OTHER, beyond the times a frame
// holds. Every reader that counts such values asks this.
inline bool far_year_time(const char* p, qsizetype n) {
  const qsizetype begin = n > 0 && (p[0] == '-' || p[0] == '+') ? 1 : 0;
  qsizetype i = begin;
  while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
  if (i - begin < 4 || (begin == 0 && i - begin == 4) || i >= n || p[i] != '-') return false;
  // The same month, day and time in a year a frame holds.
  char within[40] = {'2', '0', '0', '0'};
  const qsizetype rest = n - i;
  if (rest > qsizetype(sizeof within) - 4) return false;
  std::memcpy(within + 4, p + i, static_cast<size_t>(rest));
  unsigned form = 0;
  bool far = false;
  const ColumnValues::Kind k = time_kind(within, 4 + rest, form, far);
  return (k == ColumnValues::DATE || k == ColumnValues::TIMESTAMP) && (form & ColumnValues::YEAR_FIRST);
}

// The words files write for a missing value, in lower case: any case of one is missing. Every rule that reads
// missing words asks these: the scan's kinds, the reader's checks (missing_markers) and the plain-text test below.
// The exported reader is given these words when its code is made.
inline constexpr std::array<std::string_view, 9> missing_words{"na",   "n/a", "#n/a", "nan", "null",
                                                               "none", "-",   "?",    "."};

// The words of a total in a report's last row ("Total", "Grand total:", "SUM", "Summe", "Total général"), in lower case
// (UTF-8): a first field of one, in any case and with a colon after it or not, names a footer where its numbers read
// as totals. The exported reader is given these words when its code is made.
inline constexpr std::array<std::string_view, 23> total_words{
    "total",  "totals",      "grand total",     "subtotal",      "sum",        "summe",
    "gesamt", "gesamtsumme", "insgesamt",       "total général", "sous-total", "total general",
    "suma",   "totale",      "totale generale", "totaal",        "eindtotaal", "razem",
    "ogółem", "summa",       "totalt",          "total geral",   "soma"};

inline constexpr size_t longest_missing_word = [] {
  size_t n = 0;
  for (const std::string_view w : missing_words) n = std::max(n, w.size());
  return n;
}();

// The first bytes of the missing words, in either case.
inline constexpr std::array<bool, 256> missing_word_starts = [] {
  std::array<bool, 256> starts{};
  for (const std::string_view w : missing_words) {
    const char c = w[0];
    starts[static_cast<unsigned char>(c)] = true;
    if (c >= 'a' && c <= 'z') starts[static_cast<unsigned char>(c - 'a' + 'A')] = true;
  }
  return starts;
}();

// Whether p[0, n) is one of the missing words, in any case.
inline bool missing_word(const char* p, qsizetype n) {
  if (n <= 0 || static_cast<size_t>(n) > longest_missing_word) return false;
  char w[longest_missing_word];
  for (qsizetype i = 0; i < n; ++i) w[i] = p[i] >= 'A' && p[i] <= 'Z' ? char(p[i] - 'A' + 'a') : p[i];
  const std::string_view v(w, static_cast<size_t>(n));
  for (const std::string_view m : missing_words)
    if (v == m) return true;
  return false;
}

// The blanks around a value: a blank, a tab, the line ends, a vertical tab and a form feed.
inline bool blank_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The kind of a value that begins with no digit nor sign, told by its first byte.
inline ColumnValues::Kind word_kind(const char* p, qsizetype n) {
  using K = ColumnValues;
  const char c = p[0];
  if (c == 't' || c == 'T' || c == 'f' || c == 'F') {
    auto word = [&](const char* w, qsizetype size) { return n == size && std::memcmp(p, w, size) == 0; };
    return word("true", 4) || word("True", 4) || word("TRUE", 4) || word("false", 5) || word("False", 5) ||
                   word("FALSE", 5)
               ? K::TRUE_FALSE
               : K::OTHER;
  }
  if (c == '\\') return n == 2 && p[1] == 'N' ? K::DUMP_NULL : K::OTHER;
  // Blanks alone stand for a missing value, as an empty field does.
  if (blank_byte(c)) {
    for (qsizetype i = 1; i < n; ++i)
      if (!blank_byte(p[i])) return K::OTHER;
    return K::MISSING_WORD;
  }
  if (missing_word_starts[static_cast<unsigned char>(c)]) return missing_word(p, n) ? K::MISSING_WORD : K::OTHER;
  return K::OTHER;
}

// The first bytes of the other words value_kind reads: true, false, inf, infinity and a dump's \N.
inline constexpr std::string_view other_word_starts = "tTfFiI\\";

// No missing word begins as another word does: no_word tells those apart by the first byte.
static_assert([] {
  for (const std::string_view w : missing_words)
    for (const char c : other_word_starts)
      if (w[0] == c || (w[0] >= 'a' && w[0] <= 'z' && w[0] - 'a' + 'A' == c)) return false;
  return true;
}());

// Whether a value that begins with the first byte of a word value_kind reads (true, false, inf, infinity, \N or a
// missing word) is none of those words, in any case, blanks after it or not.
inline bool no_word(const char* p, qsizetype n) {
  while (n > 1 && blank_byte(p[n - 1])) --n;
  // Any case: each word's other bytes are letters.
  const auto is = [p, n](const char* w, qsizetype size) {
    if (n != size) return false;
    for (qsizetype i = 1; i < size; ++i)
      if ((p[i] | 0x20) != w[i]) return false;
    return true;
  };
  switch (p[0] | 0x20) {
    case 't':
      return !is("true", 4);
    case 'f':
      return !is("false", 5);
    case 'i':
      return !is("inf", 3) && !is("infinity", 8);
    case '\\' | 0x20:
      return !is("\\n", 2);
    default:
      return !missing_word(p, n);
  }
}

// Whether a value of at most ColumnValues::KEPT_TEXT bytes is plain text: OTHER, of no marked form, no number by the
// number rule, nor true/false or a missing value's word in any case and with blanks around. None begins with a digit,
// a sign, a point or a blank; one whose first byte begins such a word is plain unless it is one (no_word).
[[gnu::always_inline]] inline bool plain_text(const char* p, qsizetype n) {
  // 0: never plain, 1: plain unless a word, 2: plain.
  static constexpr auto classes = [] {
    std::array<unsigned char, 256> c{};
    c.fill(2);
    for (const char b : std::string_view("0123456789+-. \t\r\n\v\f")) c[static_cast<unsigned char>(b)] = 0;
    for (const char b : other_word_starts) c[static_cast<unsigned char>(b)] = 1;
    for (size_t b = 0; b < c.size(); ++b)
      if (missing_word_starts[b] && c[b] != 0) c[b] = 1;
    return c;
  }();
  if (static_cast<size_t>(n - 1) >= static_cast<size_t>(ColumnValues::KEPT_TEXT)) return false;
  const unsigned char k = classes[static_cast<unsigned char>(p[0])];
  return k == 2 || (k == 1 && no_word(p, n));
}

// The kind of an unquoted field's value, its first byte asked first: a digit or a sign begins a number, a date or a
// time, and most text is told by it.
inline ColumnValues::Kind value_kind(const char* p, qsizetype n, ColumnValues::Detail& detail) {
  using K = ColumnValues;
  if (n == 0) return K::EMPTY;
  const char c = p[0];
  // A sign: '-' or '+'.
  const bool sign = c == '-' || c == '+';
  if (!sign && static_cast<unsigned char>(c - '0') >= 10) return word_kind(p, n);
  const qsizetype first = sign ? 1 : 0;
  qsizetype i = first;
  while (i < n && static_cast<unsigned char>(p[i] - '0') < 10) ++i;
  const qsizetype digits = i - first;
  qsizetype lead = first;  // the first digit that is not 0
  while (lead < i && p[lead] == '0') ++lead;
  qsizetype significant = i - lead;
  if (digits == 0) return missing_word(p, n) ? K::MISSING_WORD : K::OTHER;
  if (i == n) {
    if (significant > 15 && digits > 18) return K::OTHER;
    detail.whole_digits = static_cast<int>(significant);
    detail.leading_zero = digits > 1 && p[sign ? 1 : 0] == '0';
    if (significant <= 15) return K::INTEGER;
    // At most 18 digits: within 64 bits, and a double holds it when it gives it back.
    qint64 whole = 0;
    for (qsizetype k = sign ? 1 : 0; k < n; ++k) whole = whole * 10 + (p[k] - '0');
    detail.inexact = static_cast<qint64>(static_cast<double>(whole)) != whole;
    return K::LONG_INTEGER;
  }
  // Only a date's or a time's separator after the digits begins one.
  if (p[i] != '.')
    return sign || (p[i] != '-' && p[i] != '/' && p[i] != ':') ? K::OTHER : time_kind(p, n, detail.form, detail.far);
  const qsizetype whole = significant;
  const qsizetype point = i++;
  while (i < n && static_cast<unsigned char>(p[i] - '0') < 10) ++i;
  const qsizetype after = i - point - 1;
  qsizetype nonzero_at = point + 1;  // the first digit after the point that is not 0
  while (nonzero_at < i && p[nonzero_at] == '0') ++nonzero_at;
  const bool nonzero = nonzero_at < i;
  significant += significant > 0 ? after : i - nonzero_at;
  if (i != n && p[i] == '.' && !sign) return time_kind(p, n, detail.form, detail.far);
  if (after == 0 || i != n || significant > 15) return K::OTHER;
  detail.fraction = nonzero;
  detail.whole_digits = static_cast<int>(whole);
  detail.scale = static_cast<int>(after);
  return K::DECIMAL;
}

// A number written with a decimal comma and nothing else ("-2,5"), as number_kind_at_once tells it: its digits
// before the comma from the first that is not 0, and after it; what mark_form finds of it (form 1, no groups).
struct CommaDecimal {
  bool found = false;
  int whole_digits = 0, scale = 0;
};

// What value_kind makes of a whole number or a decimal of at most 16 bytes (`n`, at least 1), each byte's class
// taken in one 16-byte compare: false where the value is of another form, or one value_kind must read on (16
// digits, a point at either end). `p` has 16 bytes to read, whatever follows the value. Where `comma` is given, a
// number of digits around one comma is OTHER too, and told there.
[[gnu::always_inline]] inline bool number_kind_at_once(const char* p, qsizetype n, ColumnValues::Kind& kind,
                                                       ColumnValues::Detail& detail, CommaDecimal* comma = nullptr) {
#if defined(__SSE2__)
  using K = ColumnValues;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const unsigned valid = (1U << n) - 1U;
  const unsigned digit =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t))) & valid;
  const unsigned zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')))) & valid;
  const unsigned dot = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) & valid;
  const int first = p[0] == '-' || p[0] == '+' ? 1 : 0;
  const unsigned rest = valid & ~((1U << first) - 1U);  // the bytes after a sign
  const int digits = static_cast<int>(n) - first;
  if (digit == rest) {
    if (digits == 0) return false;
    const int significant = digits - std::countr_one(zero >> first);
    if (significant > 15) return false;
    detail.whole_digits = significant;
    detail.leading_zero = digits > 1 && p[first] == '0';
    kind = K::INTEGER;
    return true;
  }
  if (comma && dot == 0) {
    const unsigned commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')))) & valid;
    const int at = std::countr_zero(commas);
    if ((digit | commas) != rest || commas == 0 || (commas & (commas - 1)) != 0 || at == first || at == n - 1)
      return false;
    comma->found = true;
    comma->whole_digits = at - first - std::countr_one(zero >> first);  // the zeros end at the comma
    comma->scale = static_cast<int>(n) - at - 1;
    kind = K::OTHER;
    return true;
  }
  if ((digit | dot) != rest || dot == 0 || (dot & (dot - 1)) != 0) return false;
  const int point = std::countr_zero(dot);
  if (point == first || point == n - 1) return false;
  const int whole = point - first - std::countr_one(zero >> first);  // the zeros end at the point
  // At most 15 digits in all: never more significant digits than a float holds.
  const unsigned nonzero_after = (digit & ~zero) >> (point + 1);
  detail.fraction = nonzero_after != 0;
  detail.whole_digits = whole;
  detail.scale = static_cast<int>(n) - point - 1;
  kind = K::DECIMAL;
  return true;
#else
  return false;
#endif
}

}  // namespace tavrixcore::engine::value_forms
