#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace tavrixcore {

// Histogram and summary figures of one numeric column.
struct ColStats {
  QString col_name;
  QList<qint64> hist_values;
  QList<double> bin_edges;      // one more than hist_values
  QMap<QString, double> stats;  // "count", "mean", "std", "min", "25%", "50%", "75%", "max"
  bool is_boolean_field = false;

  bool operator==(const ColStats&) const = default;
};

}  // namespace tavrixcore
