#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace tavrixcore {

// Python literals as code text and back, without running Python: None, True/False, integers, floats,
// strings and lists (tuples read as lists).
class PythonLiteral {
 public:
  // The value of a literal expression: None -> invalid QVariant, bool, qint64, double, QString, QVariantList.
  // Returns nullopt (with the reason in *error) for anything else, e.g. a name, a call or an f-string.
  static std::optional<QVariant> parse(const QString& text, QString* error = nullptr);
  // Python source text of a value; strings in single quotes with backslash escapes, floats always with a
  // decimal point or exponent. Dates and timestamps become their text. Throws InvalidInputError for a
  // value that has no literal form (NaN, infinity, maps, unknown kinds).
  static QString to_literal(const QVariant& value);
  static QString quote_text(const QString& text);
  // A plain Python identifier that is not a keyword.
  static bool is_identifier(const QString& name);
  static bool is_keyword(const QString& name);
};

}  // namespace tavrixcore
