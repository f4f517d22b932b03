/*
 * Writes filter-language text for column names and picked values; value_literal chooses between
 * BLANK, a literal quoted by text_literal and bare text.
 */
#include "tavrixcore/dataprep/filter_expr.h"

#include <cmath>

#include "tavrixcore/frame/dtype.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"

namespace tavrixcore {

QString FilterExpr::column_ref(const QString& name) {
  QString n = name;
  // The name a]b becomes col[a]]b], so its own bracket does not end the reference.
  n.replace(QStringLiteral("]"), QStringLiteral("]]"));
  return QStringLiteral("col[") + n + QStringLiteral("]");
}

QString FilterExpr::text_literal(const QString& value) {
  QString v = value;
  // Backslashes go first: the other order would double the backslash that the quote's escape adds.
  v.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  v.replace(QStringLiteral("'"), QStringLiteral("\\'"));
  return QStringLiteral("'") + v + QStringLiteral("'");
}

QString FilterExpr::value_literal(const QVariant& v, const QString& dtype_name) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("BLANK");
  if ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && std::isnan(v.toDouble()))
    return QStringLiteral("BLANK");
  const ValueType t = ValueType::of_name(dtype_name.toLower());
  if (t.decimal) return value_text(v);  // an exact decimal's digits, compared as a number
  // A QString value is quoted even when the column's type is numeric.
  if (t.is_text() || t.is_date() || t.is_duration() || v.typeId() == QMetaType::QString)
    return text_literal(value_text(v));
  return value_text(v);
}

}  // namespace tavrixcore
