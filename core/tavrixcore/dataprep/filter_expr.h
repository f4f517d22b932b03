#pragma once

#include <QString>
#include <QVariant>

namespace tavrixcore {

// Quoting rules of the filter language, for filters the application writes from picked values.
class FilterExpr {
 public:
  // "col[" + name with "]" doubled + "]"
  static QString column_ref(const QString& name);
  // "'" + value with "\" and "'" backslash-escaped + "'"
  static QString text_literal(const QString& value);
  // Quoted for text, category and date columns, the value's text form otherwise (an exact decimal's too: its type
  // named DECIMAL_TYPE_NAME), BLANK for null and NaN.
  static QString value_literal(const QVariant& v, const QString& dtype_name);
};

}  // namespace tavrixcore
