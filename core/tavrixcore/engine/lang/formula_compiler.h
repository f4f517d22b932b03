#pragma once

#include <QList>
#include <functional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

// Compiles the calls of user-defined functions ("UDF_..."), which run in Python: given the function's name as
// written and its compiled arguments (innermost calls first), it returns the expression that stands for the
// call's value. Without a hook on the thread a UDF call fails.
using UdfCallHook =
    std::function<CompiledExpr(const QString& name, const QList<CompiledExpr>& args, SqlParams& params)>;

// Installs a hook on this thread for its lifetime.
class UdfHookScope {
 public:
  explicit UdfHookScope(UdfCallHook hook);
  ~UdfHookScope();
  UdfHookScope(const UdfHookScope&) = delete;
  UdfHookScope& operator=(const UdfHookScope&) = delete;
  static const UdfCallHook* current();

 private:
  UdfCallHook hook_;
  const UdfCallHook* previous_;
};

// The formula language compiled to one DuckDB expression over a worksheet table (column functions are
// windows ordered by __tvx_pos); throws FormulaError.
class FormulaCompiler {
 public:
  // `info`, when given, receives what the compile found beside the SQL (its notes, ...).
  static CompiledExpr compile(const QString& formula, const ColumnMetaList& columns, SqlParams& params,
                              CompileInfo* info = nullptr);
  static CompiledSql compile(const QString& formula, const ColumnMetaList& columns);
  // One row's value (position `row`, 0-based) from the worksheet table `table`: row-wise formulas read
  // only that row; column functions see the whole column first.
  static CompiledSql value_at(const QString& formula, const ColumnMetaList& columns, const QString& table, qint64 row);
};

}  // namespace tavrixcore::engine::lang
