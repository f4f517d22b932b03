#include "tavrixcore/engine/exact_decimal.h"

#include <duckdb.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "tavrixcore/engine/lang/column_meta.h"

namespace tavrixcore::engine {

namespace {

constexpr int kMaxWidth = 38;

bool all_digits(std::string_view d) {
  return std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

template <class T>
void fill_as(T* out, const Column& col, qint64 start, qint64 n, int scale, const uint8_t* valid) {
  const char* bytes = col.text_bytes().data();
  const qint64* offs = col.text_offsets().data() + start;
  for (qint64 i = 0; i < n; ++i) {
    if (valid && !valid[i]) continue;
    const __int128 v =
        decimal_unscaled(std::string_view(bytes + offs[i], static_cast<size_t>(offs[i + 1] - offs[i])), scale);
    if constexpr (std::is_same_v<T, duckdb_hugeint>)
      out[i] = duckdb_hugeint{static_cast<uint64_t>(v), static_cast<int64_t>(v >> 64)};
    else
      out[i] = static_cast<T>(v);
  }
}

}  // namespace

std::optional<DecimalType> DecimalType::of(const QString& sql_type) {
  const lang::ColumnMeta m{QString(), sql_type};
  const int w = m.exact_width(), s = m.exact_scale();
  if (w <= 0 || w > kMaxWidth || s < 0 || s > w) return std::nullopt;
  return DecimalType{w, s};
}

std::optional<DecimalType> decimal_type_for(const Column& col, const QString& source) {
  int whole = 0, scale = 0;  // digits before the point (a lone 0 counts none) and after it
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
    const size_t lead = std::min(ip.find_first_not_of('0'), ip.size());
    whole = std::max(whole, static_cast<int>(ip.size() - lead));
    scale = std::max(scale, static_cast<int>(fp.size()));
    if (whole + scale > kMaxWidth) return std::nullopt;
  }
  if (const auto from = DecimalType::of(source); from && from->scale >= scale && from->width - from->scale >= whole)
    return from;
  return DecimalType{kMaxWidth, scale};
}

QString decimal_type_of(const Column& col) {
  const auto t = decimal_type_for(col);
  return t ? t->sql() : QString();
}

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

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of u, two at a time, written to end before `end`; returns where they start.
char* u64_chars(uint64_t u, char* end) {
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

char* decimal_chars(__int128 v, int scale, char* end) {
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  char* at = end;
  // 128-bit division is slow: taken once for each 19 digits above 64 bits.
  constexpr uint64_t kTen19 = 10000000000000000000ULL;
  while (u > std::numeric_limits<uint64_t>::max()) {
    char* from = u64_chars(static_cast<uint64_t>(u % kTen19), at);
    u /= kTen19;
    at -= 19;
    while (from > at) *--from = '0';
  }
  at = u64_chars(static_cast<uint64_t>(u), at);
  // At least one digit before the point.
  while (end - at < scale + 1) *--at = '0';
  if (scale > 0) {
    char* point = end - scale;
    std::memmove(at - 1, at, static_cast<size_t>(point - at));
    --at;
    point[-1] = '.';
  }
  if (negative) *--at = '-';
  return at;
}

}  // namespace tavrixcore::engine
