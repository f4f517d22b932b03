#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "tavrixcore/core_def/tvx_function.h"
#include "tavrixcore/engine/lang/compiled_expr.h"
#include "tavrixcore/engine/lang/expr_node.h"

namespace tavrixcore::engine::lang {

class ExprCompiler;
class PyGen;
struct PyVal;

struct FuncParam {
  QString name;
  bool required = true;
  bool repeatable = false;  // always the last parameter
  QString types;            // "Integer, Decimal", "Text", "Any", ...
  QString description;
};

// One built-in formula function: its catalogue record and how it compiles.
struct FuncDef {
  QString name;  // UPPER CASE
  QString category;
  QString description;
  QString return_type;
  QList<FuncParam> params;
  bool column_function = false;  // sees the whole column in row order (a window expression)
  bool row_order = false;        // its values change when the rows come in another order (running values, shifts)
  // Builds the SQL from type-checked compiled arguments.
  std::function<CompiledExpr(ExprCompiler&, const QList<CompiledExpr>&, int pos)> build;
  // Or compiles from the argument nodes itself (comparisons, where quoted texts take the other side's type).
  std::function<CompiledExpr(ExprCompiler&, const std::vector<ExprNodePtr>&, int pos)> build_nodes;
  // The pandas code, also Dask's per-partition code, from the Python-compiled arguments (python) or, beside
  // build_nodes, from the argument nodes (python_nodes).
  std::function<PyVal(PyGen&, const QList<PyVal>&)> python;
  std::function<PyVal(PyGen&, const std::vector<ExprNodePtr>&)> python_nodes;
  // A column function's Dask code: its argument reduced or shifted over the whole frame first; empty when the
  // function needs the whole column sorted.
  std::function<PyVal(PyGen&, const QList<PyVal>&)> dask_window;

  // Parameter in the catalogue's text notation: optional "*" then "!" before the name.
  QStringList param_entry(int i) const;
};

// The formula functions in their fixed order (MATH, TEXT, STATISTICS, DATETIME, LOGIC).
class FunctionCatalogue {
 public:
  static const QList<FuncDef>& all();
  // The catalogue as the application's records (DataPrepC::arr_f), in the same order.
  static QList<TVXFunction> records();
  static const FuncDef* find(const QString& upper_name);
  static CompiledExpr compile_call(ExprCompiler& c, const FuncDef& def, const ExprNodePtr& call);

  // The help page every function's help_url points into: "file://<CONFIG_HOME>/docs/formula.html#<NAME>".
  static QString help_page_path();
  static QString help_url(const QString& name);
  static QString help_page_html();
  // Writes the page when it is missing or differs; throws Error when it cannot be written.
  static void write_help_page();
};

}  // namespace tavrixcore::engine::lang
