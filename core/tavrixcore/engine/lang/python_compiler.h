#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "tavrixcore/engine/lang/column_meta.h"

namespace tavrixcore::engine::lang {

enum class PyDialect { Pandas, Dask };

// One compiled expression over a DataFrame named `df`.
struct PyExpr {
  QString code;         // Python expression: a Series aligned with df (or a scalar)
  QStringList helpers;  // the prelude groups it needs, with every group their helpers call
};

// Thrown when a construct (a function, an operator) has no form in the chosen dialect; what() names it,
// e.g. "the function MEDIAN has no Dask form".
class NoPythonForm : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The filter and formula languages compiled to pandas (or dask.dataframe) code from the same parse and type
// check as the SQL compiler (the same errors, word for word). Values are pandas' nullable types (Int64,
// Float64, boolean, string, datetime64[ns]); NaN in a float column and, for the blank tests, the empty text
// count as missing. Columns are read by name from `df` whatever pandas type they hold (a plain read_csv or a
// typed reader). For Dask, `df` is the dask frame: the code is one map_partitions over it, and the whole-column
// functions it can express (sums, means, running totals, shifts, rolling means) are reduced over the whole frame
// first; COL_MEDIAN, RANK and PERCENT_RANK have no Dask form.
class PythonCompiler {
 public:
  // Rows to keep: a boolean Series with no nulls, exactly the rows the engine's WHERE keeps. Throws FilterError.
  static PyExpr filter(const QString& expression, const ColumnMetaList& columns, PyDialect d = PyDialect::Pandas);
  // The new column's values, exactly as the engine computes them (types, nulls, column functions over the whole
  // column in row order). Throws FormulaError.
  static PyExpr formula(const QString& formula, const ColumnMetaList& columns, PyDialect d = PyDialect::Pandas);
  // Python source (imports included) defining the named helper groups and every group they call, to emit once
  // at the top of a generated file; the base helpers every expression reads are always there.
  static QString prelude(const QStringList& helpers);
};

}  // namespace tavrixcore::engine::lang
