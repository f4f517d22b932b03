#pragma once

#include <QString>

namespace tavrixcore::engine::lang {

// Static type of an expression in the filter and formula languages.
enum class LangType : int { Null = 0, Integer, Decimal, Boolean, Text, DateTime, Timedelta, Any };

QString to_string(LangType t);
bool is_numeric(LangType t);  // Integer or Decimal
// Maps a DuckDB type text ("BIGINT", "DECIMAL(18,3)", "TIMESTAMP WITH TIME ZONE", ...) to its language type.
LangType lang_type_of_sql(const QString& sql_type);

}  // namespace tavrixcore::engine::lang
