/*
 * Builds the pieces of Python source that the function families put together; it handles text and
 * does not run any of it. A form made by py_rows waits for its arguments, has g.use bring in the
 * helper's section when one is named, and ends in rows_of. The Dask pieces turn per-partition code
 * into a series over the whole frame, and window_val flags a value that was read from such a
 * whole-frame result.
 */
#include "tavrixcore/engine/lang/function_catalogue_python.h"

#include "tavrixcore/engine/lang/python_literals.h"

namespace tavrixcore::engine::lang::catalogue {

PyVal py_val(const QString& code, LangType t) { return PyVal{code, t}; }

bool all_int(const PyArgs& a) {
  for (const auto& x : a)
    if (x.type == LangType::Decimal) return false;
  return true;
}

QStringList py_codes(const PyArgs& a) {
  QStringList out;
  for (const auto& x : a) out << x.code;
  return out;
}

qint64 const_int(const PyArgs& a, int i, qint64 fallback) {
  // An argument that is present but holds no number converts to 0, not to the fallback.
  return i < a.size() ? a[i].constant.toLongLong() : fallback;
}

QString unit(const PyArgs& a, int i) {
  QString u = a[i].constant.toString().trimmed().toLower();
  // Drops one plural s after trimming and lower-casing: " Days " becomes "day".
  if (u.endsWith('s')) u.chop(1);
  return u;
}

PyVal rows_of(const QString& fn, LangType t, const QStringList& args) {
  return py_val(QStringLiteral("_tvx_rows(%1, \"%2\", %3)").arg(fn, kind_of(t), args.join(", ")), t);
}

PyForm py_rows(const QString& fn, LangType t, const QString& group) {
  return [fn, t, group](PyGen& g, const PyArgs& a) {
    return rows_of(group.isEmpty() ? fn : g.use(group, fn), t, py_codes(a));
  };
}

QString dask_series(const PyVal& x, const QString& fn, const QString& meta) {
  return QStringLiteral("df.map_partitions(lambda df: %1(%2), meta=(None, \"%3\"))").arg(fn, x.code, meta);
}

QString dask_floats(const PyVal& x) { return dask_series(x, "_tvx_float_series", "float64"); }

PyVal window_val(const QString& code, LangType t) {
  PyVal v;
  v.code = code;
  v.type = t;
  v.window = true;
  return v;
}

}  // namespace tavrixcore::engine::lang::catalogue
