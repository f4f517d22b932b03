#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The table of the number rule, shared by the readers' tests and the hosted model API's: each case a column of
// number texts, the type its reader gives it, every value's text and the note it says.
namespace number_rule {

enum class Note { NONE, LONG, BEYOND, DECIMAL_COMMA };

struct Case {
  QString name;
  char mark;  // the decimal mark: ',' for a ";"-separated file
  QStringList values;
  QString type;  // value type name of the column: "float64", "decimal", "int64", "object"
  QStringList texts;
  Note note = Note::NONE;
};

inline QList<Case> cases() {
  const QString f = QStringLiteral("float64"), d = QStringLiteral("decimal"), o = QStringLiteral("object");
  QList<Case> out = {
      {"%.17g p-values with exponent forms",
       '.',
       {"0.80794078973649375", "8.0500292374538011e-08", "0.10000000000000001", "-123456.78901234567"},
       f,
       {"0.8079407897364937", "8.050029237453801e-08", "0.1", "-123456.78901234567"}},
      {"%.17g without exponent forms",
       '.',
       {"0.80794078973649375", "0.54564222000545748", "0.10000000000000001"},
       f,
       {"0.8079407897364937", "0.5456422200054575", "0.1"}},
      {"%.18e of doubles",
       '.',
       {"8.079407897364937474e-01", "8.050029237453801103e-08", "-1.234567890123456746e+05"},
       f,
       {"0.8079407897364937", "8.050029237453801e-08", "-123456.78901234567"}},
      {"%.20f of doubles",
       '.',
       {"0.80794078973649374742", "0.10000000000000000555", "-123456.78901234567456413060"},
       f,
       {"0.8079407897364937", "0.1", "-123456.78901234567"}},
      {"shortest forms",
       '.',
       {"0.30000000000000004", "1e-07", "123456.78901234567", "1.5"},
       f,
       {"0.30000000000000004", "1e-07", "123456.78901234567", "1.5"}},
      {"15 digits of numeric(15,2) stay a float", '.', {"1.5", "9999999999999.99"}, f, {"1.5", "9999999999999.99"}},
      {"16 digits of 2^53 beside a fraction stay a float",
       '.',
       {"9007199254740992", "1.5"},
       f,
       {"9007199254740992.0", "1.5"}},
      // Exact decimals, whatever their written form.
      {"21 digits with an exponent",
       '.',
       {"9.8765432109876543210e10", "1.5"},
       d,
       {"98765432109.876543210", "1.500000000"}},
      {"19 digits with an exponent",
       '.',
       {"1.234567890123456789e5", "-2"},
       d,
       {"123456.7890123456789", "-2.0000000000000"}},
      {"38 digits far below one with an exponent",
       '.',
       {"1.2345678901234567890123456789e-10", "0.5"},
       d,
       {"0.00000000012345678901234567890123456789", "0.50000000000000000000000000000000000000"}},
      {"16 digits positional", '.', {"99999999999999.99", "-0.5"}, d, {"99999999999999.99", "-0.50"}},
      {"20 digits positional", '.', {"12345678901234567.891", "1.5"}, d, {"12345678901234567.891", "1.500"}},
      {"38 digits positional",
       '.',
       {"1234567890123456789012345678901234567.8", "1.5"},
       d,
       {"1234567890123456789012345678901234567.8", "1.5"}},
      {"40 digits positional",
       '.',
       {"123456789012345678901234567890123456789.5", "1.5"},
       o,
       {"123456789012345678901234567890123456789.5", "1.5"},
       Note::LONG},
      {"a sign and leading zeros",
       '.',
       {"+000123456789012345.5", "-000.12345678901234567890"},
       d,
       {"123456789012345.50000000000000000000", "-0.12345678901234567890"}},
      // Whole numbers of more digits than a float keeps beside fractions.
      {"20 digits beside 1.5", '.', {"12345678901234567890", "1.5"}, d, {"12345678901234567890.0", "1.5"}},
      {"-9999999999999999999 beside 1.5", '.', {"-9999999999999999999", "1.5"}, d, {"-9999999999999999999.0", "1.5"}},
      {"2^64-1 beside 0.5", '.', {"18446744073709551615", "0.5"}, d, {"18446744073709551615.0", "0.5"}},
      {"2^53+1 beside 0.5", '.', {"9007199254740993", "0.5"}, d, {"9007199254740993.0", "0.5"}},
      {"39 digits beside 1.5",
       '.',
       {"123456789012345678901234567890123456789", "1.5"},
       o,
       {"123456789012345678901234567890123456789", "1.5"},
       Note::LONG},
      // A column's widest value.
      {"9999999999999999.99 beside 1.5", '.', {"1.5", "9999999999999999.99"}, d, {"1.50", "9999999999999999.99"}},
      {"99999999999999999.9999999999 beside 1.5",
       '.',
       {"1.5", "99999999999999999.9999999999"},
       d,
       {"1.5000000000", "99999999999999999.9999999999"}},
      {"100000000000000000000.01 beside 1.5",
       '.',
       {"1.5", "100000000000000000000.01"},
       d,
       {"1.50", "100000000000000000000.01"}},
      // Beyond a float's range, and codes that are no numbers.
      {"1e400", '.', {"1e400", "1.5"}, o, {"1e400", "1.5"}, Note::BEYOND},
      {"-1e400", '.', {"2.5", "-1e400"}, o, {"2.5", "-1e400"}, Note::BEYOND},
      {"1e-400", '.', {"1e-400", "1.5"}, o, {"1e-400", "1.5"}, Note::BEYOND},
      {"hexadecimal codes", '.', {"0x1F", "0xFF", "0x10"}, o, {"0x1F", "0xFF", "0x10"}},
      {"a binary code", '.', {"7", "0b101"}, o, {"7", "0b101"}},
      // Decimal commas.
      {"decimal commas of up to 19 digits",
       ',',
       {"1234567890123456,789", "-98765432109876543,21", "0,1234567890123456789"},
       d,
       {"1234567890123456.7890000000000000000", "-98765432109876543.2100000000000000000", "0.1234567890123456789"},
       Note::DECIMAL_COMMA},
      {"dots between thousands and a decimal comma",
       ',',
       {"1.234.567.890.123.456,78", "1,5"},
       d,
       {"1234567890123456.78", "1.50"},
       Note::DECIMAL_COMMA},
      {"1,5e400", ',', {"1,5e400", "2,5"}, o, {"1,5e400", "2,5"}, Note::BEYOND},
  };
  // The widest value of numeric(p,2) for p = 16..20 beside 1.5 (p = 15 is a float's, above).
  for (int p = 16; p <= 20; ++p) {
    const QString widest = QString(p - 2, QLatin1Char('9')) + QStringLiteral(".99");
    out.append({QStringLiteral("numeric(%1,2) at its widest").arg(p), '.', {"1.5", widest}, d, {"1.50", widest}});
  }
  return out;
}

// The first value beyond a float's range, as the note names it.
inline QString beyond_value(const Case& c) {
  for (const QString& v : c.values)
    if (v.contains(QLatin1String("e400")) || v.contains(QLatin1String("e-400"))) return v;
  return {};
}

}  // namespace number_rule
