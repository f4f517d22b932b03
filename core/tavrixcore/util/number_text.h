#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <string>
#include <string_view>

namespace tavrixcore {

// What a number's text is, by one rule every reader asks: a text is a float when the double nearest to it,
// written with as many significant digits as the text has, gives back that text's digits (so `%.17g`, `%.18e`,
// `%.20f` and the shortest forms of a double are floats); otherwise it is an exact decimal of up to 38 digits,
// whatever its written form, and text beyond. Only ASCII digits make a number; hexadecimal and binary codes
// ("0x1F", "0b101") are text.
struct NumberText {
  enum class Kind : int {
    TEXT = 0,           // no number
    WHOLE = 1,          // a whole number within 64 bits that a double holds as written
    WHOLE_INEXACT = 2,  // a whole number within 64 bits that a double does not hold
    WIDE_WHOLE = 3,     // a whole number beyond 64 bits, of up to 38 digits
    FLOAT = 4,          // a number with a point or an exponent that a double gives back
    DECIMAL = 5,        // a number with a point or an exponent that only an exact decimal of up to 38 digits holds
    LONG = 6,           // more digits than a float keeps and than 38
    BEYOND = 7,         // beyond a float's range ("1e400", "1e-400")
    SPECIAL = 8,        // "inf", "-infinity", "nan" (any case)
  };
  Kind kind = Kind::TEXT;
  // Digits before the point (leading zeros not counted) and after it in the positional form (exponent applied,
  // trailing zeros kept); at most 9999 each.
  int whole_digits = 0;
  int scale = 0;
  double value = 0;

  // How `text` (blanks around it allowed) reads, its decimal mark `mark` ('.' or ','); with a ',' mark, dots
  // may separate groups of three digits before it.
  static NumberText of(std::string_view text, char mark = '.');
  static NumberText of(const QString& text, char mark = '.') { return of(std::string_view(text.toUtf8()), mark); }
  // The positional form of a number of up to 38 digits ("-1.5e3" -> "-1500", "1,50" -> "1.50"), at least
  // `min_scale` digits after the point; empty for any other text.
  static std::string plain(std::string_view text, char mark = '.', int min_scale = 0);

  bool is_number() const { return kind != Kind::TEXT; }
  bool is_whole() const { return kind == Kind::WHOLE || kind == Kind::WHOLE_INEXACT || kind == Kind::WIDE_WHOLE; }
};

// The kind of a column of number texts, decided from all its values (NumberText::of of each).
struct NumberTally {
  enum class Column : int {
    EMPTY = 0,     // no values
    TEXT,          // a value is no number
    INTEGER,       // whole numbers within 64 bits
    WIDE_INTEGER,  // whole numbers, some beyond 64 bits: kept as text
    FLOAT,         // every value a float gives back
    DECIMAL,       // exact decimals of `width` digits, `scale` after the point
    LONG,          // more digits than a float keeps and than an exact decimal of 38 digits holds: kept as text
    BEYOND,        // a number beyond a float's range: kept as text
  };
  qint64 counts[9] = {};  // by NumberText::Kind
  int whole_digits = 0;
  int scale = 0;

  void add(const NumberText& n);
  void add(NumberText::Kind kind, int whole, int scale_digits, qint64 times = 1);
  // Every value of `other` too.
  void add(const NumberTally& other) {
    for (int k = 0; k < 9; ++k)
      if (other.counts[k] > 0) add(static_cast<NumberText::Kind>(k), other.whole_digits, other.scale, other.counts[k]);
  }
  qint64 count(NumberText::Kind k) const { return counts[static_cast<int>(k)]; }
  qint64 values() const {
    qint64 n = 0;
    for (const qint64 c : counts) n += c;
    return n;
  }
  Column column() const;
  int width() const { return std::max(1, whole_digits + scale); }
  // "DECIMAL(p,s)" of a DECIMAL column.
  QString decimal_sql() const { return QStringLiteral("DECIMAL(%1,%2)").arg(width()).arg(scale); }
};

}  // namespace tavrixcore
