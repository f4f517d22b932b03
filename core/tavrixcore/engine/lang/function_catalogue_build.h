#pragma once

// The pieces the formula function catalogue is built from, family by family (one file each).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "tavrixcore/engine/lang/function_catalogue.h"

namespace tavrixcore::engine::lang::catalogue {

using Args = QList<CompiledExpr>;
using Build = std::function<CompiledExpr(ExprCompiler&, const Args&, int)>;
using BuildNodes = std::function<CompiledExpr(ExprCompiler&, const std::vector<ExprNodePtr>&, int)>;
// The Python forms beside them (function_catalogue_python.h).
using PyArgs = QList<PyVal>;
using PyForm = std::function<PyVal(PyGen&, const PyArgs&)>;
using PyFormNodes = std::function<PyVal(PyGen&, const std::vector<ExprNodePtr>&)>;

inline const QString N = QStringLiteral("Integer, Decimal");

// The catalogue as it is built, in the order of the calls.
struct Entries {
  QList<FuncDef> defs;
  void add(const QString& name, const QString& cat, const QString& ret, const QString& desc, QList<FuncParam> params,
           Build build, PyForm python);
  // A column function; dask empty when it has no Dask form.
  void add_column(const QString& name, const QString& cat, const QString& ret, const QString& desc,
                  QList<FuncParam> params, Build build, PyForm python, PyForm dask);
  // Marks the functions of these names, added before, as depending on the rows' order.
  void mark_row_order(const QStringList& names);
  void add_nodes(const QString& name, const QString& cat, const QString& ret, const QString& desc,
                 QList<FuncParam> params, BuildNodes build, PyFormNodes python);
};

FuncParam P(const QString& notation, const QString& types, const QString& description);
CompiledExpr ex(const QString& sql, LangType type, const Args& args = {});
QString dbl(const CompiledExpr& a);
bool all_int(const Args& a);
QStringList sqls(const Args& a);
// Row-wise function over one numeric argument, guarded where DuckDB would raise.
Build unary_double(const QString& fn, const QString& guard = {});
Build keep_int(const QString& fn);
Build text_fn(const QString& fn, LangType result);
Build fold(const QString& op);
Build binary(const QString& op);
// Column functions: whole-column windows in row order.
void no_nested_window(ExprCompiler& c, const Args& a, const QString& name, int pos);
CompiledExpr window(const QString& sql, LangType type);
Build col_agg(const QString& fn, bool keep_type, const QString& name);
qint64 const_int(ExprCompiler& c, const Args& a, int i, qint64 fallback, const QString& fn, int pos);
QString time_unit(ExprCompiler& c, const Args& a, int i, const QString& fn, int pos);
// DuckDB needs a constant format, and a prepared statement with a format read from a column brings the
// process down (DuckDB 1.4.4); so the format must be written as a text value.
void literal_format(ExprCompiler& c, const CompiledExpr& format, const QString& fn, int pos);
// Two branches as one type: exact decimals (beside number literals and integers) as one DECIMAL that holds both.
CompiledExpr unify(ExprCompiler& c, const CompiledExpr& a, const CompiledExpr& b, const QString& fn, int pos,
                   QString* sa, QString* sb);
// A list function over the row's values; exact decimals (and the literals and integers beside them) as one DECIMAL
// when `exact_extra` >= 0, with that many more whole digits.
CompiledExpr list_stat(const Args& a, const QString& fn, LangType type);
CompiledExpr list_stat(ExprCompiler& c, const Args& a, const QString& fn, LangType type, int exact_extra);
bool exact(const CompiledExpr& e);

// The families in the catalogue's order.
void add_math(Entries& e);
void add_text(Entries& e);
void add_row_statistics(Entries& e);
void add_column_statistics(Entries& e);
void add_row_order_statistics(Entries& e);
void add_datetime(Entries& e);
void add_logic(Entries& e);

}  // namespace tavrixcore::engine::lang::catalogue
