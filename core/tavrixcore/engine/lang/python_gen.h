#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/python_compiler.h"

namespace tavrixcore::engine::lang {

// One generated sub-expression: Python code of a Series over `df` and its language type.
struct PyVal {
  QString code;
  LangType type = LangType::Any;
  bool window = false;
  QVariant constant;  // a literal's value (number, text, bool)
  bool blank = false;
  bool exact = false;  // an exact decimal in the SQL form (pandas holds it as a float)
};

// Writes the pandas (or per-partition Dask) code of a type-checked parse. Operators are its own; each
// catalogue function brings its form (FuncDef::python, FuncDef::dask_window), built from the pieces below.
class PyGen {
 public:
  PyGen(const NodeInfoMap& info, const ColumnMetaList& columns, PyDialect dialect)
      : info_(info), columns_(columns), dialect_(dialect) {}
  // A formula's == and != with a missing side are missing; a filter's are False and True.
  void set_formula(bool formula) { formula_ = formula; }

  PyVal gen(const ExprNodePtr& n);
  PyDialect dialect() const { return dialect_; }
  QString pred(const PyVal& v) const { return QStringLiteral("_tvx_pred(%1)").arg(v.code); }
  // Dask: the whole-column inputs (dask Series or scalars over the whole frame) the per-partition code reads
  // as _tvx_w0, _tvx_w1, ...
  const QStringList& window_inputs() const { return windows_; }
  QString window_input(const QString& dask_code) {
    windows_ << dask_code;
    return QStringLiteral("_tvx_w%1").arg(windows_.size() - 1);
  }
  // The prelude sections the code read, in the prelude's order.
  QStringList helpers() const;
  // Code that reads the prelude section `group`.
  QString use(const QString& group, const QString& code) {
    used_.insert(group);
    return code;
  }

  PyVal typed_null(LangType t) const;
  PyVal as(const PyVal& v, LangType t) const;
  QString text_form(const PyVal& v) const;
  QString missing(const PyVal& v) const;
  PyVal boolean(const QString& code, bool window) const;
  PyVal arith(const QString& op, const PyVal& l, const PyVal& r);
  PyVal compare(const QString& op, const PyVal& l, const PyVal& r);
  PyVal compare_nodes(const QString& op, const ExprNodePtr& l, const ExprNodePtr& r) {
    return compare(op, gen(l), gen(r));
  }
  // The common type of two branches, with both converted to it.
  PyVal unify(const PyVal& a, const PyVal& b, PyVal* ua, PyVal* ub) const;
  // The arguments' code, comma-separated, each converted to t unless t is Any.
  QString codes(const QList<PyVal>& a, LangType t) const;
  PyVal ufunc(const QList<PyVal>& a, const QString& fn, const QString& guard = QStringLiteral("None"));
  [[noreturn]] void no_form(const QString& what, const QString& why = {}) const;

 private:
  bool formula_ = false;
  PyVal _gen(const ExprNodePtr& n);
  PyVal literal(const QVariant& v, LangType t) const;
  PyVal numeric_operand(const PyVal& v) const;
  PyVal in_list(const ExprNodePtr& n);
  PyVal method(const ExprNodePtr& n);
  PyVal call(const ExprNodePtr& n);
  QList<PyVal> arguments(const FuncDef& def, const ExprNodePtr& n);

  const NodeInfoMap& info_;
  ColumnMetaList columns_;
  PyDialect dialect_;
  QSet<QString> used_;
  QStringList windows_;
};

}  // namespace tavrixcore::engine::lang
