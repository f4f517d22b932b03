#include "tavrixcore/engine/lang/column_meta.h"

namespace tavrixcore::engine::lang {

bool ColumnMeta::is_float() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "FLOAT" || t == "DOUBLE" || t == "REAL";
}

bool ColumnMeta::is_varchar() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "VARCHAR" || t.startsWith("VARCHAR(");
}

int find_column(const ColumnMetaList& columns, const QString& name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return i;
  return -1;
}

}  // namespace tavrixcore::engine::lang
