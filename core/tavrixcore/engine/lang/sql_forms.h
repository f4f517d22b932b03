#pragma once

#include <QString>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/lang_type.h"

namespace tavrixcore::engine::lang {

// SQL reading a column's value as the languages see it: NaN as null, non-VARCHAR text types as VARCHAR,
// DATE as TIMESTAMP. `qualifier` ("l", "r") prefixes the column when given.
QString value_sql(const ColumnMeta& column, const QString& qualifier = {});
// The value's text form: "True"/"False", floats shortest ("3.0", "1e-05"), timestamps "YYYY-MM-DD HH:MM:SS".
QString text_form_sql(const QString& sql, LangType type);
// A column's cells as text, as the grid shows them: text_form_sql of value_sql, a DATE as "YYYY-MM-DD".
QString column_text_sql(const ColumnMeta& column);
// Missing test: null (NaN already null in value_sql) and, for text, the empty text.
QString missing_sql(const QString& sql, LangType type);

}  // namespace tavrixcore::engine::lang
