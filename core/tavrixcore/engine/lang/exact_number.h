#pragma once

#include <QString>
#include <optional>

namespace tavrixcore::engine::lang {

inline constexpr int kMaxDecimalWidth = 38;  // DuckDB's widest DECIMAL

// A number's text in plain DECIMAL(width, scale) form ("1e-2" -> "0.01", trailing zeros of the fraction dropped).
struct ExactNumber {
  QString text;
  int width = 1;
  int scale = 0;
};

// The exact form of a number's text (digits, a point, an exponent); none for another text or beyond 38 digits.
std::optional<ExactNumber> exact_number(const QString& number_text);

}  // namespace tavrixcore::engine::lang
