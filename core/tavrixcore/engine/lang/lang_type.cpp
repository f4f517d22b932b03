#include "tavrixcore/engine/lang/lang_type.h"

#include <QStringList>

namespace tavrixcore::engine::lang {

QString to_string(LangType t) {
  switch (t) {
    case LangType::Null:
      return QStringLiteral("Null");
    case LangType::Integer:
      return QStringLiteral("Integer");
    case LangType::Decimal:
      return QStringLiteral("Decimal");
    case LangType::Boolean:
      return QStringLiteral("Boolean");
    case LangType::Text:
      return QStringLiteral("Text");
    case LangType::DateTime:
      return QStringLiteral("DateTime");
    case LangType::Timedelta:
      return QStringLiteral("Timedelta");
    case LangType::Any:
      return QStringLiteral("Any");
  }
  return QStringLiteral("Any");
}

bool is_numeric(LangType t) { return t == LangType::Integer || t == LangType::Decimal; }

LangType lang_type_of_sql(const QString& sql_type) {
  const QString t = sql_type.trimmed().toUpper();
  if (t == "BOOLEAN" || t == "BOOL") return LangType::Boolean;
  static const QStringList ints = {"TINYINT",  "SMALLINT",  "INTEGER",  "INT",    "BIGINT",
                                   "UTINYINT", "USMALLINT", "UINTEGER", "UBIGINT"};
  if (ints.contains(t)) return LangType::Integer;
  if (t == "FLOAT" || t == "DOUBLE" || t == "REAL" || t == "HUGEINT" || t == "UHUGEINT" || t.startsWith("DECIMAL"))
    return LangType::Decimal;
  if (t == "DATE" || t.startsWith("TIMESTAMP")) return LangType::DateTime;
  if (t == "INTERVAL") return LangType::Timedelta;
  return LangType::Text;
}

}  // namespace tavrixcore::engine::lang
