#pragma once

#include <QString>
#include <optional>

namespace tavrixcore::engine::lang {

inline constexpr int kMaxDecimalWidth = 38;       // DuckDB's widest DECIMAL
inline constexpr int kMaxInt64DecimalWidth = 18;  // the widest DECIMAL DuckDB holds in 64 bits; wider ones take 128

// The engine's function tvx_decimal_<width>_<scale>(x) (number_sql.h), for a width of 19 to 38: x, a DECIMAL of more
// than 18 digits and that scale, typed DECIMAL(width, scale) as it is, a value of more digits an error.
QString narrowing_function(int width, int scale);

// `sql`, a DECIMAL(from_width, scale), as DECIMAL(width, scale): where both take 128 bits and the type narrows, the
// engine's narrowing function (no copy, no scaling); else a cast.
QString exact_as(const QString& sql, int from_width, int width, int scale);

// A number's text in plain DECIMAL(width, scale) form ("1e-2" -> "0.01", trailing zeros of the fraction dropped).
struct ExactNumber {
  QString text;
  int width = 1;
  int scale = 0;
};

// The exact form of a number's text (digits, a point, an exponent); none for another text or beyond 38 digits.
std::optional<ExactNumber> exact_number(const QString& number_text);

}  // namespace tavrixcore::engine::lang
