#pragma once

// The pieces the catalogue's Python forms are built from, family by family, beside the SQL pieces of
// function_catalogue_build.h.

#include <QString>
#include <QStringList>

#include "tavrixcore/engine/lang/function_catalogue_build.h"
#include "tavrixcore/engine/lang/python_gen.h"

namespace tavrixcore::engine::lang::catalogue {

// The prelude sections the families' helpers live in.
inline const QString py_math = QStringLiteral("_tvx_math");
inline const QString py_text = QStringLiteral("_tvx_text_fns");
inline const QString py_stats = QStringLiteral("_tvx_stats");
inline const QString py_dates = QStringLiteral("_tvx_dates");

PyVal py_val(const QString& code, LangType t);
bool all_int(const PyArgs& a);
QStringList py_codes(const PyArgs& a);
// A literal argument's whole number, fallback when it is left out.
qint64 const_int(const PyArgs& a, int i, qint64 fallback);
// A literal time unit in the singular, lower case.
QString unit(const PyArgs& a, int i);
// fn applied row by row (missing values stay missing) to the arguments' Python values.
PyVal rows_of(const QString& fn, LangType t, const QStringList& args);
// The same as a form; group names the prelude section that defines fn, empty for a lambda or a builtin.
PyForm py_rows(const QString& fn, LangType t, const QString& group = {});

// Dask: the argument's per-partition Series as a dask Series over the whole frame (fn(x) on each partition).
QString dask_series(const PyVal& x, const QString& fn, const QString& meta);
QString dask_floats(const PyVal& x);
// A value read from the whole-column inputs.
PyVal window_val(const QString& code, LangType t);

}  // namespace tavrixcore::engine::lang::catalogue
