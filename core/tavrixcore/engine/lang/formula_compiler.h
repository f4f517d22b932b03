#pragma once

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

// The formula language compiled to one DuckDB expression over a worksheet table (column functions are
// windows ordered by __tvx_pos); throws FormulaError.
class FormulaCompiler {
 public:
  static CompiledExpr compile(const QString& formula, const ColumnMetaList& columns, SqlParams& params);
  static CompiledSql compile(const QString& formula, const ColumnMetaList& columns);
  // One row's value (position `row`, 0-based) from the worksheet table `table`: row-wise formulas read
  // only that row; column functions see the whole column first.
  static CompiledSql value_at(const QString& formula, const ColumnMetaList& columns, const QString& table, qint64 row);
};

}  // namespace tavrixcore::engine::lang
