/*
 * Lists the processing engines and converts them to and from text. TVXEng_from_string() tries the
 * member names first, by walking all_tvx_engs() and name(), and then an integer value.
 */
#include "tavrixcore/core_def/tvx_eng.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

const QList<TVXEng>& all_tvx_engs() {
  static const QList<TVXEng> list = {TVXEng::AUTO, TVXEng::PANDAS, TVXEng::SPARK,
                                     TVXEng::DASK, TVXEng::RAPIDS, TVXEng::RAPIDS_DASK};
  return list;
}

QString name(TVXEng eng) {
  switch (eng) {
    case TVXEng::AUTO:
      return QStringLiteral("AUTO");
    case TVXEng::PANDAS:
      return QStringLiteral("PANDAS");
    case TVXEng::SPARK:
      return QStringLiteral("SPARK");
    case TVXEng::DASK:
      return QStringLiteral("DASK");
    case TVXEng::RAPIDS:
      return QStringLiteral("RAPIDS");
    case TVXEng::RAPIDS_DASK:
      return QStringLiteral("RAPIDS_DASK");
  }
  // Reached only for an integer cast to TVXEng that matches no member.
  throw NotSupportedError(QStringLiteral("Unknown engine %1").arg(static_cast<int>(eng)));
}

TVXEng TVXEng_from_string(const QString& text) {
  const QString t = text.trimmed();
  for (TVXEng e : all_tvx_engs())
    if (t.compare(name(e), Qt::CaseInsensitive) == 0) return e;
  bool ok = false;
  const int v = t.toInt(&ok);
  // The range test relies on the values running from 0 to RAPIDS_DASK without gaps: "3" gives DASK
  // and "6" falls through to the exception. A member added after the last one has to replace it as
  // the upper bound.
  if (ok && v >= 0 && v <= static_cast<int>(TVXEng::RAPIDS_DASK)) return static_cast<TVXEng>(v);
  throw InvalidInputError(QStringLiteral("'%1' is not an engine").arg(text));
}

}  // namespace tavrixcore
