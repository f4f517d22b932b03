#pragma once

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

// The filter language compiled to a never-null DuckDB BOOLEAN expression (for WHERE); throws FilterError.
class FilterCompiler {
 public:
  // `info`, when given, receives what the compile found beside the SQL (its notes, ...).
  static QString compile(const QString& expression, const ColumnMetaList& columns, SqlParams& params,
                         CompileInfo* info = nullptr);
  static CompiledSql compile(const QString& expression, const ColumnMetaList& columns);
};

}  // namespace tavrixcore::engine::lang
