#include "tavrixcore/engine/lang/column_meta.h"

#include <QRegularExpression>

#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine::lang {

bool ColumnMeta::is_float() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "FLOAT" || t == "DOUBLE" || t == "REAL";
}

bool ColumnMeta::is_varchar() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "VARCHAR" || t.startsWith("VARCHAR(");
}

namespace {

// DECIMAL(p,s): p and s captured.
QRegularExpressionMatch decimal_type(const QString& sql_type) {
  static const QRegularExpression decimal(QStringLiteral("^DECIMAL\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
  return decimal.match(sql_type.trimmed().toUpper());
}

}  // namespace

int ColumnMeta::exact_scale() const {
  const QRegularExpressionMatch m = decimal_type(sql_type);
  return m.hasMatch() ? m.captured(2).toInt() : -1;
}

int ColumnMeta::exact_width() const {
  const QRegularExpressionMatch m = decimal_type(sql_type);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

ColumnMetaList lang_columns(const std::vector<engine::ColumnMeta>& columns) {
  ColumnMetaList out;
  for (const auto& c : columns) {
    QString t;
    switch (c.dtype) {
      case DType::INT8:
        t = "TINYINT";
        break;
      case DType::INT16:
        t = "SMALLINT";
        break;
      case DType::INT32:
        t = "INTEGER";
        break;
      case DType::INT64:
        t = "BIGINT";
        break;
      case DType::UINT8:
        t = "UTINYINT";
        break;
      case DType::UINT16:
        t = "USMALLINT";
        break;
      case DType::UINT32:
        t = "UINTEGER";
        break;
      case DType::UINT64:
        t = "UBIGINT";
        break;
      case DType::FLOAT32:
        t = "FLOAT";
        break;
      case DType::FLOAT64:
        t = "DOUBLE";
        break;
      case DType::BOOL:
        t = "BOOLEAN";
        break;
      case DType::DATETIME:
        t = c.date_only ? "DATE" : c.tz.isEmpty() ? "TIMESTAMP" : "TIMESTAMP WITH TIME ZONE";
        break;
      case DType::TIMEDELTA:
        t = "INTERVAL";
        break;
      case DType::CATEGORY:
        t = "ENUM";
        break;
      case DType::OBJECT:
        t = !c.decimal.isEmpty() ? c.decimal : c.varchar ? "VARCHAR" : "OBJECT";
        break;  // else a nested type shown as text: read through a cast
    }
    out.append({c.name, t});
  }
  return out;
}

int find_column(const ColumnMetaList& columns, const QString& name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return i;
  return -1;
}

}  // namespace tavrixcore::engine::lang
