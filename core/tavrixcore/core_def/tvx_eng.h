#pragma once

#include <QList>
#include <QString>

namespace tavrixcore {

// Processing engine chosen for a worksheet. Every engine runs on the local data engine here; the value
// is kept and passed on.
enum class TVXEng : int { AUTO = 0, PANDAS = 1, SPARK = 2, DASK = 3, RAPIDS = 4, RAPIDS_DASK = 5 };

const QList<TVXEng>& all_tvx_engs();
QString name(TVXEng eng);  // member name, "AUTO"
inline QString to_string(TVXEng eng) { return name(eng); }
// Member name or integer value; throws InvalidInputError otherwise.
TVXEng TVXEng_from_string(const QString& text);

}  // namespace tavrixcore
