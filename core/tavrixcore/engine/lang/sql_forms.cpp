/*
 * Builds DuckDB SQL fragments that bring columns and values into the forms the languages work
 * with. value_sql evens out a column's storage type, text_form_sql turns a typed value into text,
 * and column_text_sql chains the two except where the stored type needs its own text.
 */
#include "tavrixcore/engine/lang/sql_forms.h"

#include "tavrixcore/engine/lang/sql_text.h"

namespace tavrixcore::engine::lang {

QString value_sql(const ColumnMeta& c, const QString& qualifier) {
  QString sql = qid(c.name);
  // The qualifier goes in as it stands, without quoting.
  if (!qualifier.isEmpty()) sql = qualifier + QLatin1Char('.') + sql;
  const LangType t = c.lang_type();
  // Tested before the plain float case, so that NaN becomes NULL. NULLIF can do this because
  // DuckDB treats NaN as equal to itself.
  if (c.may_hold_nan()) return QStringLiteral("NULLIF(CAST(%1 AS DOUBLE), CAST('NaN' AS DOUBLE))").arg(sql);
  if (c.is_float())
    return c.sql_type.trimmed().toUpper() == "DOUBLE" ? sql : QStringLiteral("CAST(%1 AS DOUBLE)").arg(sql);
  if (t == LangType::Text && !c.is_varchar()) return QStringLiteral("CAST(%1 AS VARCHAR)").arg(sql);
  if (t == LangType::DateTime && c.sql_type.trimmed().toUpper() == "DATE")
    return QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(sql);
  return sql;
}

QString text_form_sql(const QString& sql, LangType type) {
  switch (type) {
    case LangType::Text:
      return sql;
    case LangType::Null:
      return QStringLiteral("CAST(NULL AS VARCHAR)");
    case LangType::Boolean:
      // There is no ELSE, so a NULL matches neither branch and stays NULL.
      return QStringLiteral("CASE WHEN %1 THEN 'True' WHEN NOT %1 THEN 'False' END").arg(sql);
    case LangType::Decimal:
      return QStringLiteral("CAST(CAST(%1 AS DOUBLE) AS VARCHAR)").arg(sql);
    case LangType::DateTime:  // the fraction only when there is one
      // DuckDB's microsecond includes the seconds: 12.5 s gives 12500000, and the remainder 500000
      // shows there is a fraction.
      return QStringLiteral(
                 "CASE WHEN microsecond(CAST(%1 AS TIMESTAMP)) % 1000000 = 0 "
                 "THEN strftime(CAST(%1 AS TIMESTAMP), '%Y-%m-%d %H:%M:%S') "
                 "ELSE strftime(CAST(%1 AS TIMESTAMP), '%Y-%m-%d %H:%M:%S.%f') END")
          .arg(sql);
    default:
      return QStringLiteral("CAST(%1 AS VARCHAR)").arg(sql);
  }
}

QString column_text_sql(const ColumnMeta& c) {
  const QString type = c.sql_type.trimmed().toUpper();
  // Handled before value_sql, which casts a DATE to TIMESTAMP and would add a midnight time to the
  // text.
  if (type == "DATE") return QStringLiteral("strftime(%1, '%Y-%m-%d')").arg(qid(c.name));
  // An exact decimal's text holds every digit, as the frame shows it.
  if (type.startsWith("DECIMAL")) return QStringLiteral("CAST(%1 AS VARCHAR)").arg(qid(c.name));
  return text_form_sql(value_sql(c), c.lang_type());
}

QString missing_sql(const QString& sql, LangType type) {
  // NULL = '' is NULL, which coalesce turns into true, so NULL and the empty text both count as
  // missing.
  if (type == LangType::Text) return QStringLiteral("coalesce(%1 = '', true)").arg(sql);
  return QStringLiteral("(%1 IS NULL)").arg(sql);
}

}  // namespace tavrixcore::engine::lang
