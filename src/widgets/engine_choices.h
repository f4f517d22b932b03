#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "tavrixcore/core_def/tvx_eng.h"

// The data engines a user can choose from, with their texts, in menu order.
inline QList<std::pair<QString, tavrixcore::TVXEng>> data_engine_choices() {
  using tavrixcore::TVXEng;
  return {
      {QStringLiteral("Auto"), TVXEng::AUTO},
      {QStringLiteral("Pandas"), TVXEng::PANDAS},
      {QStringLiteral("SPARK"), TVXEng::SPARK},
      {QStringLiteral("DASK"), TVXEng::DASK},
      {QStringLiteral("RAPIDS (GPU)"), TVXEng::RAPIDS},
      {QStringLiteral("RAPIDS+DASK (Parallel GPU)"), TVXEng::RAPIDS_DASK},
  };
}
