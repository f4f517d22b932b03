/*
 * Finds the DECIMAL type that holds a column's exact decimals and writes them as that type's
 * unscaled integers, without going through floating point. decimal_type_for scans the valid rows
 * for the digits they need; fill_decimals then picks the storage size by width and converts a
 * range of rows. The filling checks no digits itself, so its type must come from that scan of the
 * same values.
 */
#include "tavrixcore/engine/exact_decimal.h"

#include <duckdb.h>

#include <algorithm>
#include <tuple>
#include <type_traits>

#include "tavrixcore/engine/lang/column_meta.h"

namespace tavrixcore::engine {

namespace {

constexpr int kMaxWidth = 38;

bool all_digits(std::string_view d) {
  return std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

__int128 pow10(int k) {
  __int128 p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

// The narrowing casts keep the value only because the type's width chose T; a hugeint takes the
// low 64 bits and the signed upper half.
template <class T>
void put(T* out, __int128 v) {
  if constexpr (std::is_same_v<T, duckdb_hugeint>)
    *out = duckdb_hugeint{static_cast<uint64_t>(v), static_cast<int64_t>(v >> 64)};
  else
    *out = static_cast<T>(v);
}

// `out` counts from 0 while the column counts from `start`. Integers are lifted from the column's
// scale to the type's: 15 at scale 1 becomes 1500 at scale 3.
template <class T>
void fill_as(T* out, const Column& col, qint64 start, qint64 n, int scale, const uint8_t* valid) {
  if (const int64_t* values = col.scaled_values()) {
    // Held as integers already: only the scale to reach.
    const __int128 times = pow10(scale - col.decimal_scale());
    for (qint64 i = 0; i < n; ++i)
      if (!valid || valid[i]) put(out + i, values[start + i] * times);
    return;
  }
  if (const __int128* values = col.scaled_wide_values()) {
    const __int128 times = pow10(scale - col.decimal_scale());
    for (qint64 i = 0; i < n; ++i)
      if (!valid || valid[i]) put(out + i, values[start + i] * times);
    return;
  }
  const char* bytes = col.text_bytes().data();
  const qint64* offs = col.text_offsets().data() + start;
  for (qint64 i = 0; i < n; ++i) {
    if (valid && !valid[i]) continue;
    put(out + i,
        decimal_unscaled(std::string_view(bytes + offs[i], static_cast<size_t>(offs[i + 1] - offs[i])), scale));
  }
}

// Digits before the point (a lone 0 counts none) and after it of the column's integers, as of their texts.
template <class T>
std::pair<int, int> scaled_digits(const Column& col, const T* values) {
  const bool checked = !col.validity().empty();
  bool any = false;
  unsigned __int128 most = 0;
  for (qint64 r = 0; r < col.size(); ++r) {
    if (checked && !col.is_valid(r)) continue;
    const __int128 v = values[r];
    // Negated as unsigned, since the lowest 128-bit value has no positive signed counterpart.
    most = std::max(most, v < 0 ? 0 - static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v));
    any = true;
  }
  if (!any) return {0, 0};
  const int scale = col.decimal_scale();
  int whole = 0;
  // At scale 2, 12345 leaves 123 and counts three digits; 45 leaves 0 and counts none.
  for (unsigned __int128 w = most / static_cast<unsigned __int128>(pow10(scale)); w > 0; w /= 10) ++whole;
  return {whole, scale};
}

}  // namespace

std::optional<DecimalType> DecimalType::of(const QString& sql_type) {
  const lang::ColumnMeta m{QString(), sql_type};
  const int w = m.exact_width(), s = m.exact_scale();
  if (w <= 0 || w > kMaxWidth || s < 0 || s > w) return std::nullopt;
  return DecimalType{w, s};
}

// The two maxima may come from different rows: 123.4 and 0.567 need three places on each side, six
// in all. With no valid row both stay 0.
std::optional<DecimalType> decimal_type_for(const Column& col, const QString& source) {
  int whole = 0, scale = 0;  // digits before the point (a lone 0 counts none) and after it
  if (const int64_t* values = col.scaled_values()) {
    std::tie(whole, scale) = scaled_digits(col, values);
  } else if (const __int128* wide = col.scaled_wide_values()) {
    std::tie(whole, scale) = scaled_digits(col, wide);
    if (whole + scale > kMaxWidth) return std::nullopt;
  } else {
    const bool checked = !col.validity().empty();
    for (qint64 r = 0; r < col.size(); ++r) {
      if (checked && !col.is_valid(r)) continue;
      std::string_view v = col.text_view(r);
      if (!v.empty() && v.front() == '-') v.remove_prefix(1);
      const size_t dot = v.find('.');
      const std::string_view ip = v.substr(0, dot),
                             fp = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
      if (ip.empty() || !all_digits(ip) || !all_digits(fp) || (dot != std::string_view::npos && fp.empty()))
        return std::nullopt;
      // For all zeros the search gives npos, which min turns into the full length: "00" counts no
      // digits, "007" one.
      const size_t lead = std::min(ip.find_first_not_of('0'), ip.size());
      whole = std::max(whole, static_cast<int>(ip.size() - lead));
      scale = std::max(scale, static_cast<int>(fp.size()));
      if (whole + scale > kMaxWidth) return std::nullopt;
    }
  }
  // Each side must fit on its own: DECIMAL(10,2) has room for eight digits before the point, but a
  // value with three after it makes the column DECIMAL(38,3).
  if (const auto from = DecimalType::of(source); from && from->scale >= scale && from->width - from->scale >= whole)
    return from;
  return DecimalType{kMaxWidth, scale};
}

QString decimal_type_of(const Column& col) {
  const auto t = decimal_type_for(col);
  return t ? t->sql() : QString();
}

// "-12.3" at scale 2 gathers 123 with one fraction digit, gains one zero and returns -1230.
__int128 decimal_unscaled(std::string_view v, int scale) {
  const bool negative = !v.empty() && v.front() == '-';
  if (negative) v.remove_prefix(1);
  unsigned __int128 out = 0;
  int fraction = -1;  // digits after the point, once one was seen
  for (const char ch : v) {
    if (ch == '.') {
      fraction = 0;
      continue;
    }
    out = out * 10 + static_cast<unsigned>(ch - '0');
    if (fraction >= 0) ++fraction;
  }
  for (int k = std::max(fraction, 0); k < scale; ++k) out *= 10;
  const auto magnitude = static_cast<__int128>(out);
  return negative ? -magnitude : magnitude;
}

// The limits 4, 9 and 18 are DuckDB's own for 16, 32 and 64-bit storage; others would write
// elements of the wrong size into `out`.
void fill_decimals(void* out, const DecimalType& type, const Column& col, qint64 start, qint64 n,
                   const uint8_t* valid) {
  if (type.width <= 4)
    fill_as(static_cast<int16_t*>(out), col, start, n, type.scale, valid);
  else if (type.width <= 9)
    fill_as(static_cast<int32_t*>(out), col, start, n, type.scale, valid);
  else if (type.width <= 18)
    fill_as(static_cast<int64_t*>(out), col, start, n, type.scale, valid);
  else
    fill_as(static_cast<duckdb_hugeint*>(out), col, start, n, type.scale, valid);
}

}  // namespace tavrixcore::engine
