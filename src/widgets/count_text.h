#pragma once

#include <QString>
#include <optional>

// Row counts as the sampling controls show and read them, whatever the locale.
class CountText {
 public:
  CountText() = delete;

  // Decimal digits with a comma between every three, counted from the right: 1234567 -> "1,234,567".
  static QString grouped(qint64 count);
  // The count in text once every comma is removed, when what remains is a non-empty run of ASCII digits
  // that fits 64 bits; none otherwise.
  static std::optional<qint64> parse(const QString& text);
};
