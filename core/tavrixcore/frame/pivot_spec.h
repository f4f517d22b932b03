#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore {

// aggfunc: mean | sum | median | min | max | std | var | prod
struct PivotSpec {
  QString values;
  QStringList index;
  std::optional<QString> columns;
  QString aggfunc;
};

}  // namespace tavrixcore
